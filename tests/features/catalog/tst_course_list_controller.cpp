// The catalog data against the fake service: the requests the repository sends, the Explore
// list's search, and the order of overlapping answers (a stale first page, a next page asked for
// while a new search is pending). The paging rules that every list shares are checked in
// tests/features/tst_paging_rules.cpp.

#include "core/network/api_exception.h"
#include "core/state/session_scope.h"
#include "features/catalog/application/catalog_providers.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace vardek;
using namespace vardek::catalog;
using namespace std::chrono_literals;

// Checks the catalog's data layer without widgets: it reads providers from the app's container,
// calls the list controller or the repository, and compares the resulting state with the requests
// recorded by the fake service. Each test gets its own clock and app and a catalog of 45 courses,
// three pages at 20 a page. To make answers overlap, a test holds the next answer on the manual
// clock, waits until the request to be held has arrived, starts the second action, and then
// releases the first.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// What a held answer waits for on the service's clock.
constexpr auto holdFor = 5s;

// Takes any range of Course and keeps its order, so comparing the ids checks the order of the list
// as well.
template <typename Courses>
QStringList idsOf(const Courses &courses)
{
    QStringList ids;
    for (const Course &course : courses) {
        ids << course.id;
    }
    return ids;
}

} // namespace

class CourseListControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    // Keeps the address of clock_, so it is created after the clock and reset before it.
    std::unique_ptr<test::TestApp> app_;

    test::CatalogModule &catalog() { return *app_->service.module<test::CatalogModule>(); }
    state::Container &container() { return *app_->container; }
    // Looked up again on each call, so a test does not hold on to a controller from before a
    // session reset.
    CourseListController &controller() { return state::notifierOf(container(), courseListControllerProvider); }
    // Gives the state at this moment. Later changes are seen by calling it again, as the waiting
    // loops do.
    state::AsyncValue<CourseListState> listState() { return container().read(courseListControllerProvider); }

    // The list once its first load has landed.
    CourseListState loadedList()
    {
        (void)QTest::qWaitFor([this] { return !listState().isLoading(); }, 10000);
        // Unwraps the value, so this is for tests that expect the load to succeed. A test that
        // expects an error reads listState() instead.
        return listState().requireValue();
    }

    // Includes the first load, so the first search or next page is request number 2.
    int courseRequests() { return app_->service.count("GET", "/courses"); }
    std::optional<test::RecordedRequest> lastCourseRequest() { return app_->service.last("GET", "/courses"); }

    // The next answer of GET "/courses" waits until the clock moves on by holdFor.
    void holdNextCoursesAnswer()
    {
        // Holds a single answer. A request sent after the held one is answered normally and can
        // overtake it, which is how the tests create overlapping answers.
        app_->service.script("GET", "/courses", test::FakeResponse::fromRoute().withDelay(holdFor));
    }
    void releaseHeldAnswers() { clock_->advance(holdFor); }

private Q_SLOTS:
    // The courses are added before any provider is read, so the first load already finds all 45.
    void init()
    {
        clock_ = std::make_unique<test::ManualClock>();
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        app_->storeSession(app_->student());
        catalog().addCourses(45);
    }

    void cleanup()
    {
        app_.reset();
        clock_.reset();
    }

    // An absent and an empty search both leave the parameter out. Other text is sent as it stands:
    // the repository does not trim, and characters with a meaning in a query, such as & and %,
    // have to arrive unchanged.
    void searchParameter_data()
    {
        QTest::addColumn<std::optional<QString>>("search");
        QTest::addColumn<bool>("sent");
        QTest::newRow("none") << std::optional<QString>() << false;
        QTest::newRow("empty text") << std::optional<QString>(QString()) << false;
        QTest::newRow("blanks are sent unchanged") << std::optional<QString>(" safety ") << true;
        QTest::newRow("reserved characters") << std::optional<QString>("R&D 100%?") << true;
    }

    // Calls the repository directly, so neither the controller nor a search delay has a part in
    // the request. Page 2 is asked for to show that the number is passed on, along with the page
    // size of 20.
    void searchParameter()
    {
        QFETCH(std::optional<QString>, search);
        QFETCH(bool, sent);
        auto repository = container().read(catalogRepositoryProvider);
        test::await(repository->searchCourses(2, search));
        const auto request = lastCourseRequest();
        // The request is optional, so it is checked before the lines below look into it.
        QVERIFY(request);
        QCOMPARE(request->queryValue("page"), "2");
        QCOMPARE(request->queryValue("limit"), "20");
        QCOMPARE(request->hasQuery("search"), sent);
        if (sent) {
            QCOMPARE(request->queryValue("search"), *search);
        }
    }

    // Follows one search through its life: applied, repeated by a refresh, and gone after the
    // session's providers are invalidated. "Course 4" matches number 4 and numbers 40 to 45, seven
    // courses that fit on one page.
    void searchIsKeptByRefreshAndDroppedBySessionReset()
    {
        loadedList();
        test::await(controller().applyFilters(QStringLiteral("Course 4")));
        QCOMPARE(idsOf(loadedList().items), (QStringList{"course-004", "course-040", "course-041", "course-042",
                                                         "course-043", "course-044", "course-045"}));
        QCOMPARE(loadedList().meta.totalItems, 7);

        test::await(controller().refresh());
        QCOMPARE(lastCourseRequest()->queryValue("search"), "Course 4");
        QCOMPARE(loadedList().search, std::optional<QString>("Course 4"));

        // The next read builds the list anew, so loadedList() waits for another first load, this
        // time without the search.
        state::invalidateSessionScopedProviders(container());
        const CourseListState fresh = loadedList();
        QVERIFY(!fresh.search);
        QVERIFY(!lastCourseRequest()->hasQuery("search"));
        QCOMPARE(fresh.items.size(), 20);
    }

    // An error does not throw the list away: the state is an error and still has its 20 courses.
    // The awaited refresh itself ends normally, and the failure is found in the state.
    void failedRefreshShowsTheErrorWithTheListHeld()
    {
        loadedList();
        app_->service.script("GET", "/courses", test::FakeResponse::json(503, QJsonObject{{"errorCode", "UNAVAILABLE"}}));
        test::await(controller().refresh());
        const auto value = listState();
        QVERIFY(value.isError());
        QVERIFY(value.hasValue());
        QCOMPARE(value.valueOrNull()->items.size(), 20);
    }

    // The first search is answered last. Its answer must not replace the result of the newer
    // search, although it arrives after it.
    void olderSearchAnswerIsDropped()
    {
        loadedList();
        holdNextCoursesAnswer();
        auto older = controller().applyFilters(QStringLiteral("Course 1"));
        // Makes sure that "Course 1" has taken the held answer. If the second search were sent
        // sooner, it could be the one that is held.
        QTRY_COMPARE(courseRequests(), 2);
        // While the search runs the list is loading and still holds the whole catalog.
        QVERIFY(listState().isLoading());
        QCOMPARE(listState().valueOrNull()->items.size(), 20);

        test::await(controller().applyFilters(QStringLiteral("Course 2")));
        QCOMPARE(loadedList().search, std::optional<QString>("Course 2"));

        releaseHeldAnswers();
        // Waits until the late answer has been dealt with, so the checks below run after its
        // chance to overwrite the list.
        test::await(std::move(older));
        QCOMPARE(loadedList().search, std::optional<QString>("Course 2"));
        // "Course 2" matches number 2 and numbers 20 to 29, and the lowest number comes first.
        QCOMPARE(loadedList().items.first().id, "course-002");
    }

    // A next page asked for while a new search is pending would be a page of the old list (or of
    // the new query at the old list's position): nothing is asked for.
    void nextPageWhileSearchIsPendingAsksNothing()
    {
        loadedList();
        holdNextCoursesAnswer();
        auto search = controller().applyFilters(QStringLiteral("Course"));
        QTRY_COMPARE(courseRequests(), 2);

        test::await(controller().loadMore());
        // Still the first load and the held search: loadMore() has returned without sending a
        // request.
        QCOMPARE(courseRequests(), 2);

        releaseHeldAnswers();
        test::await(std::move(search));
        const CourseListState list = loadedList();
        QCOMPARE(list.search, std::optional<QString>("Course"));
        QCOMPARE(list.items.size(), 20);
        QCOMPARE(list.meta.currentPage, 1);

        // Once it has landed, the new search pages on.
        test::await(controller().loadMore());
        // The next page belongs to the new search and starts from its own first page, so it is
        // page 2 and brings the list to 40.
        QCOMPARE(lastCourseRequest()->queryValue("search"), "Course");
        QCOMPARE(lastCourseRequest()->queryValue("page"), "2");
        QCOMPARE(loadedList().items.size(), 40);
    }

    // A failureStatus of 0 marks the row that must succeed, and other values are the status that
    // the error must carry.
    void courseById_data()
    {
        QTest::addColumn<QString>("courseId");
        QTest::addColumn<QString>("sentPath");
        QTest::addColumn<int>("failureStatus");
        QTest::newRow("known") << "course-003" << "/api/v1/courses/course-003" << 0;
        QTest::newRow("unknown") << "course-999" << "/api/v1/courses/course-999" << 404;
        // The id stays one path segment: it cannot reach another endpoint.
        QTest::newRow("path in the id") << "../categories" << "/api/v1/courses/..%2Fcategories" << 404;
    }

    void courseById()
    {
        QFETCH(QString, courseId);
        QFETCH(QString, sentPath);
        QFETCH(int, failureStatus);
        // Each course id has its own member of the provider, and its load state is followed
        // separately.
        const auto member = courseDetailProvider(courseId);
        QTRY_VERIFY_WITH_TIMEOUT(!container().read(member).isLoading(), 10000);
        const auto value = container().read(member);
        // Reads the request target as the server received it, with its percent encoding, so the
        // slash in the id is seen as %2F.
        QCOMPARE(QString::fromUtf8(app_->service.server().requests().constLast().target), sentPath);
        if (failureStatus == 0) {
            QCOMPARE(value.requireValue().id, courseId);
            return;
        }
        QVERIFY(value.isError());
        // The state holds the error as an exception pointer, and rethrowing it is the way to reach
        // the typed object. Only ApiException is caught, so an error of another type leaves this
        // function.
        try {
            std::rethrow_exception(value.error());
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), failureStatus);
        }
    }

    void categoryTreeReadsTheRoots()
    {
        // Seeded before the tree is first read, so that the first load returns it.
        catalog().seedDemoData(app_->service);
        QTRY_VERIFY_WITH_TIMEOUT(!container().read(categoryTreeProvider).isLoading(), 10000);
        const QList<Category> roots = container().read(categoryTreeProvider).requireValue();
        QCOMPARE(roots.size(), 6);
        QCOMPARE(roots.first().children.first().name, "Patient safety");
    }
};

// Nothing here needs a widget or a screen, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(CourseListControllerTest)
#include "tst_course_list_controller.moc"
