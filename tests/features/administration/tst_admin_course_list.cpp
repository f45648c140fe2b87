// The administrators' course list against the fake service: only the newest reload lands, a next
// page overtaken by a reload is dropped, a failed next page changes nothing visible, bulk publish
// counts with one reload and drops the changed courses' records, and the category choices keep
// the tree's depths.

#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/auth/domain/auth_state.h"
#include "support/admin_courses_module.h"
#include "support/audit_categories_module.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QTest>

#include <chrono>

using namespace vardek;
using namespace vardek::admin_courses;
using namespace std::chrono_literals;
using test::FakeProviderService;
using test::FakeResponse;

namespace {

// Measured on the manual clock, so it costs no real time. A held answer is released by advancing
// the clock by this same amount.
constexpr auto holdFor = 5s;

// A template, so that it takes both the items of the list state and the overview's own list. The
// order is kept, and the comparisons below rely on it.
template <typename Courses>
QStringList idsOf(const Courses &courses)
{
    QStringList ids;
    for (const AdminCourse &course : courses) {
        ids.append(course.id);
    }
    return ids;
}

} // namespace

// Tests act through the controller and read the state anew from the container after each step, so
// a copy taken earlier is not mistaken for the current state.
class AdminCourseListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    std::unique_ptr<test::TestApp> app_;
    state::Container &container() { return *app_->container; }
    test::CatalogModule &catalog() { return *app_->service.module<test::CatalogModule>(); }
    AdminCourseListController &controller() { return state::notifierOf(container(), adminCourseListControllerProvider); }
    // The raw value, which may be loading or failed. It serves where a test must see that no error
    // took the place of the data.
    state::AsyncValue<AdminCourseListState> value() { return container().read(adminCourseListControllerProvider); }
    AdminCourseListState list()
    {
        // QTRY_VERIFY leaves its function with a bare return on failure, which a function with a
        // result does not allow; the lambda gives it one without.
        [&] { QTRY_VERIFY(value().isData() && !value().isLoading()); }();
        return *container().read(adminCourseListControllerProvider).valueOrNull();
    }
    int listReads() { return app_->service.count("GET", "/courses"); }
    // The next reads of the list, as many as given, get the route's own answer after holdFor.
    // Reads after those are answered at once, which is how a later request overtakes an earlier
    // one.
    void holdNext(int times = 1)
    {
        app_->service.script("GET", "/courses", FakeResponse::fromRoute().withDelay(holdFor), times);
    }

private Q_SLOTS:
    void init()
    {
        clock_ = std::make_unique<test::ManualClock>();
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        // 45 courses make pages of 20, 20 and 5.
        catalog().addCourses(45);
        app_->storeSession(app_->admin());
        app_->authState();
    }
    void cleanup()
    {
        // The app was given a pointer to the clock, so it has to go first.
        app_.reset();
        clock_.reset();
    }

    void threeQuickFilterChangesShowOnlyTheThird()
    {
        auto *admin = app_->service.module<test::AdminCoursesModule>();
        admin->setStatus("course-011", "DRAFT");
        admin->setStatus("course-012", "DRAFT");
        // Waits for the first page before the hold is set, so the hold falls on the filter
        // changes.
        QCOMPARE(list().items.size(), 20);
        // Two answers are held, for the first and second change. The third is answered at once and
        // lands before them.
        holdNext(2);
        auto first = controller().setSearch(QString("Course 1"));
        auto second = controller().setStatus(CourseStatus::published);
        test::await(controller().setStatus(CourseStatus::draft));
        // The third request still carries the search of the first change: filters add up even
        // while their own reloads are unanswered.
        QCOMPARE(app_->service.last("GET", "/courses")->queryValue("search"), QString("Course 1"));
        QCOMPARE(idsOf(list().items), (QStringList{"course-011", "course-012"}));
        QCOMPARE(list().search.value_or("none"), QString("Course 1"));
        clock_->advance(holdFor);
        // Both older calls are awaited to their end, so the same checks repeated below run after
        // their late answers and not before.
        test::await(std::move(first));
        test::await(std::move(second));
        QCOMPARE(idsOf(list().items), (QStringList{"course-011", "course-012"}));
        QCOMPARE(list().search.value_or("none"), QString("Course 1"));
        QCOMPARE(list().status, std::optional<CourseStatus>(CourseStatus::draft));
    }

    void aNextPageOvertakenByAReloadIsDropped()
    {
        QCOMPARE(list().items.size(), 20);
        holdNext();
        auto page2 = controller().loadMore();
        // The list still counts as loaded while a next page is under way, or list() would not
        // return here.
        QTRY_VERIFY(list().isLoadingMore);
        test::await(controller().setSearch(QString("Course 4")));
        clock_->advance(holdFor);
        test::await(std::move(page2));
        // "Course 4" and "Course 40" … "Course 45".
        QCOMPARE(list().items.size(), 7);
        QCOMPARE(list().meta.currentPage, 1);
        // The dropped page must still clear its flag, or no further page could be told from one
        // under way.
        QVERIFY(!list().isLoadingMore);
    }

    void aFailedNextPageChangesNothingVisible()
    {
        QCOMPARE(list().items.size(), 20);
        app_->service.script("GET", "/courses", FakeResponse::json(500, QJsonObject{{"message", "down"}}));
        test::await(controller().loadMore());
        // The failure must not replace the loaded list by an error.
        QVERIFY(value().isData());
        QCOMPARE(list().items.size(), 20);
        QVERIFY(!list().isLoadingMore);
        test::await(controller().loadMore());
        // The second attempt asks for page 2 again. Had the failure moved the page on, page 3
        // would have brought only 5 more, 25 in all.
        QCOMPARE(list().items.size(), 40);
    }

    void loadMoreOnTheLastPageDoesNothing()
    {
        // Clears the 45 courses from init. This has to happen before the first list(), which loads
        // the page.
        catalog().setCourses({});
        catalog().addCourses(3);
        QCOMPARE(list().items.size(), 3);
        const int reads = listReads();
        test::await(controller().loadMore());
        QCOMPARE(listReads(), reads);
    }

    void publishManyCountsAndReloadsOnce()
    {
        auto *admin = app_->service.module<test::AdminCoursesModule>();
        for (const char *id : {"course-001", "course-002", "course-003"}) {
            admin->setStatus(id, "DRAFT");
        }
        // The refused course stands in the middle, so the result shows that the one after it is
        // still published.
        admin->failPublish("course-002");
        QCOMPARE(list().items.first().status, CourseStatus::draft);
        // The course's record is held, as a course page would hold it.
        auto held = container().listen(adminCourseByIdProvider("course-001"), [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(adminCourseByIdProvider("course-001")).isData());
        QCOMPARE(container().read(adminCourseByIdProvider("course-001")).valueOrNull()->status, CourseStatus::draft);

        const int reads = listReads();
        const BulkResult result = test::await(controller().publishMany({"course-001", "course-002", "course-003"}));
        // A failure is reported by the course's title and the reason, not by its id.
        QCOMPARE(result, (BulkResult{.failed = 1,
                                     .succeeded = 2,
                                     .failures = {BulkFailure{"Course 2", "Add at least one section before publishing."}}}));
        // One read for the whole batch, not one for each of the three courses.
        QCOMPARE(listReads(), reads + 1);
        QCOMPARE(list().items.at(0).status, CourseStatus::published);
        // The refused course stays a draft in the reloaded list.
        QCOMPARE(list().items.at(1).status, CourseStatus::draft);
        // Read again: never the old status.
        QTRY_VERIFY(container().read(adminCourseByIdProvider("course-001")).isData()
                    && container().read(adminCourseByIdProvider("course-001")).valueOrNull()->status
                           == CourseStatus::published);
    }

    void categoryChoicesKeepTheTreesDepths()
    {
        using test::AdminCategoriesModule;
        const QJsonArray tree{AdminCategoriesModule::category(
            "r", "Root", std::nullopt,
            QJsonArray{AdminCategoriesModule::category("a", "A", QString("r")), AdminCategoriesModule::category("b", "B", QString("r"))})};
        catalog().setCategories(tree);
        // The subscription is kept in a variable so that the options stay alive while their
        // loading is waited for.
        auto held = container().listen(courseCategoryOptionsProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(courseCategoryOptionsProvider).isData());
        // The tree is flattened with the parent ahead of its children: Root has depth 0, A and B
        // have depth 1.
        QCOMPARE(*container().read(courseCategoryOptionsProvider).valueOrNull(),
                 (QList<CourseCategoryOption>{{"r", "Root", 0}, {"a", "A", 1}, {"b", "B", 1}}));
    }

    void overviewShowsAtMostSix()
    {
        auto held = container().listen(overviewCoursesProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(overviewCoursesProvider).isData());
        // Of the 45 courses the first six come through, in the order of the list.
        QCOMPARE(idsOf(*container().read(overviewCoursesProvider).valueOrNull()),
                 (QStringList{"course-001", "course-002", "course-003", "course-004", "course-005", "course-006"}));
    }
};

// No widgets are made here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(AdminCourseListTest)
#include "tst_admin_course_list.moc"
