// The paging rules that every paged list shares (core/state/paged_list_notifier.h), one row per
// list against the fake service: three pages then stop, a failed next page keeps the list, and a
// next page asked for before a refresh does not land on the refreshed list. A new paged list adds
// a row; what is particular to one list stays in its feature's tests.

#include "features/administration/assessments/application/grading_providers.h"
#include "features/administration/assessments/application/question_providers.h"
#include "features/auth/domain/auth_state.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "features/notifications/application/notification_providers.h"
#include "features/search/application/search_providers.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/enrollments_module.h"
#include "support/manual_clock.h"
#include "support/notifications_module.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// What a held answer waits for on the service's clock.
constexpr auto holdFor = 5s;

// What the table needs of one paged list, whatever its state type.
struct ListView {
    int items = 0;
    int page = 0;
    bool hasNext = false;
    bool loadingMore = false;
    bool loadMoreFailed = false;
};

// One paged list, signed in as the student with 45 items on the service (pages of 20).
class PagedList {
public:
    // Tests own a list through unique_ptr<PagedList>; without a virtual destructor the derived
    // part, with its subscription, would not be destroyed properly.
    virtual ~PagedList() = default;

    // The list with its first page in.
    virtual ListView loaded() = 0;
    // The task starts running when it is called, not when it is awaited. The refresh test relies
    // on this: it keeps the task and waits for the request to reach the service.
    virtual QCoro::Task<> loadMore() = 0;
    // What the list offers after a failed next page.
    virtual QCoro::Task<> retry() = 0;
    // Finishes only when the new first page is in, since the tests read the list straight after
    // awaiting it.
    virtual QCoro::Task<> refresh() = 0;
    // The service's route of the list.
    virtual QString route() const = 0;

    // Counts from the making of the service, so the request for the first page is included: three
    // pages read make 3.
    int requests() const { return app.service.count("GET", route()); }
    // The next answer of the route waits until the clock moves on by holdFor.
    void holdNextAnswer() { app.service.script("GET", route(), FakeResponse::fromRoute().withDelay(holdFor)); }
    // Moves the clock by the full delay, so an answer held before this call becomes due.
    void releaseHeldAnswers() { clock.advance(holdFor); }
    // Covers one answer only; the retry after it gets the route's ordinary answer again.
    void failNextAnswer()
    {
        app.service.script("GET", route(), FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
    }

    // Declared before app, whose options hold its address: it is built first and destroyed last,
    // so the app never outlives its clock.
    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
};

// The state types name their paging flags differently (isLoadingMore or loadingMore, hasNextPage
// or hasMore), so each list passes them in; items and loadMoreFailed have the same name in all of
// them. The fields are filled by position and must keep the order of ListView. The int cast is
// needed because braces refuse a narrowing size.
template <typename State>
ListView viewOf(const State &list, int page, bool hasNext, bool loadingMore)
{
    return ListView{int(list.items.size()), page, hasNext, loadingMore, list.loadMoreFailed};
}

// Waits until the value has left loading (data or error), then gives its held list.
template <typename Read>
auto settled(Read read)
{
    (void)QTest::qWaitFor([&] { return !read().isLoading(); }, 10000);
    // read is called anew here, after the last poll, and the plain auto return type makes the
    // result a copy: a view taken earlier does not change when the list loads more. The result of
    // the wait is dropped, so after ten seconds this line runs even if the value is still loading.
    return read().requireValue();
}

// The 45 courses make pages of 20, 20 and 5. Session and courses are in place before the first
// read of the provider, which happens in loaded() and not in the constructor.
class CatalogList final : public PagedList {
public:
    CatalogList()
    {
        app.storeSession(app.student());
        app.service.module<CatalogModule>()->addCourses(45);
    }
    ListView loaded() override
    {
        const auto list = settled([this] { return app.container->read(catalog::courseListControllerProvider); });
        return viewOf(list, list.meta.currentPage, list.hasNextPage(), list.isLoadingMore);
    }
    QCoro::Task<> loadMore() override { return controller().loadMore(); }
    // This list has no retry of its own: asking for more again repeats the page that failed.
    QCoro::Task<> retry() override { return controller().loadMore(); }
    QCoro::Task<> refresh() override { return controller().refresh(); }
    QString route() const override { return QStringLiteral("/courses"); }

private:
    catalog::CourseListController &controller()
    {
        return state::notifierOf(*app.container, catalog::courseListControllerProvider);
    }
};

// Has nothing to page through until a text has been searched, so the constructor runs the search
// and waits for it. That search is the request for the first page, and loaded() only reads its
// result.
class SearchList final : public PagedList {
public:
    SearchList()
    {
        app.storeSession(app.student());
        app.service.module<CatalogModule>()->addCourses(45);
        // The text has to match all 45 seeded courses, because the tests count every one of them.
        vardek::test::await(controller().search(QStringLiteral("Course")));
    }
    ListView loaded() override
    {
        const auto list = settled([this] { return app.container->read(search::courseSearchControllerProvider); });
        return viewOf(list, list.meta.currentPage, list.hasNextPage(), list.isLoadingMore);
    }
    QCoro::Task<> loadMore() override { return controller().loadMore(); }
    QCoro::Task<> retry() override { return controller().loadMore(); }
    // A search reads its first page again when it is asked again.
    QCoro::Task<> refresh() override { return controller().search(QStringLiteral("Course")); }
    QString route() const override { return QStringLiteral("/search"); }

private:
    search::SearchResultListController &controller()
    {
        return state::notifierOf(*app.container, search::courseSearchControllerProvider);
    }
};

class EnrollmentList final : public PagedList {
public:
    // Seeds the records and the session before listening, so the list cannot be built without
    // either. The ids are padded to three digits, from course-001 to course-045, which keeps them
    // distinct and in order as text.
    EnrollmentList()
    {
        QJsonArray list;
        for (int i = 1; i <= 45; ++i) {
            list.append(EnrollmentsModule::record(EnrollmentSeed{
                .userId = app.student().id,
                .courseId = QStringLiteral("course-%1").arg(i, 3, 10, QLatin1Char('0')),
                .status = QStringLiteral("ACTIVE"),
                .progressPercent = i,
            }));
        }
        app.enrollments().setEnrollments(app.student().id, list);
        app.storeSession(app.student());
        app.authState();
        // The callback does nothing. The subscription is held so that the provider has a listener
        // for the whole test, also between the separate reads in loaded().
        subscription_ = app.container->listen(enrollments::enrollmentListControllerProvider, [](auto, auto &) {});
    }
    ListView loaded() override
    {
        const auto list = settled([this] { return app.container->read(enrollments::enrollmentListControllerProvider); });
        // The paging data is optional in this state. Without it the page reads as 0, which no test
        // expects, so a missing value shows up as a failed comparison.
        return viewOf(list, list.meta ? list.meta->currentPage : 0, list.hasMore(), list.loadingMore);
    }
    QCoro::Task<> loadMore() override { return controller().loadMore(); }
    // Goes through the controller's own retry, not loadMore, so the row covers the call meant for
    // a failed page.
    QCoro::Task<> retry() override { return controller().retry(); }
    QCoro::Task<> refresh() override { return controller().refresh(); }
    QString route() const override { return QStringLiteral("/enrollments"); }

private:
    enrollments::EnrollmentListController &controller()
    {
        return state::notifierOf(*app.container, enrollments::enrollmentListControllerProvider);
    }
    // As a member of the derived class it is destroyed before the app in the base, so it ends
    // while the container still exists.
    state::Subscription subscription_;
};

// Reads its paging data as EnrollmentList does, but holds no subscription: the provider is only
// read when a test asks for it.
class NotificationList final : public PagedList {
public:
    NotificationList()
    {
        app.service.module<NotificationsModule>()->setNotifications(app.student().id, NotificationsModule::sample(45, 0));
        app.storeSession(app.student());
        app.authState();
    }
    ListView loaded() override
    {
        const auto list = settled([this] { return app.container->read(notifications::notificationListControllerProvider); });
        return viewOf(list, list.meta ? list.meta->currentPage : 0, list.hasMore(), list.loadingMore);
    }
    QCoro::Task<> loadMore() override { return controller().loadMore(); }
    QCoro::Task<> retry() override { return controller().retryLoadMore(); }
    QCoro::Task<> refresh() override { return controller().refresh(); }
    QString route() const override { return QStringLiteral("/notifications"); }

private:
    notifications::NotificationListController &controller()
    {
        return state::notifierOf(*app.container, notifications::notificationListControllerProvider);
    }
};

// Signs in as the admin and not as the student. A refresh is the controller's reloadFirstPage, and
// a failed page is asked for again with loadMore.
class QuestionLibraryList final : public PagedList {
public:
    QuestionLibraryList()
    {
        // Runs from 0 to 44, which gives the same 45 items as the other rows.
        for (int i = 0; i < 45; ++i) {
            app.service.module<QuestionsModule>()->addQuestion(
                QuestionsModule::questionRecord({}, QStringLiteral("ESSAY"), QStringLiteral("Question %1").arg(i)));
        }
        app.storeSession(app.admin());
        app.authState();
    }
    ListView loaded() override
    {
        const auto list =
            settled([this] { return app.container->read(assessments::questionBankListControllerProvider); });
        return viewOf(list, list.meta.currentPage, list.hasNextPage(), list.isLoadingMore);
    }
    QCoro::Task<> loadMore() override { return controller().loadMore(); }
    QCoro::Task<> retry() override { return controller().loadMore(); }
    QCoro::Task<> refresh() override { return controller().reloadFirstPage(); }
    QString route() const override { return QStringLiteral("/questions"); }

private:
    assessments::QuestionBankListController &controller()
    {
        return state::notifierOf(*app.container, assessments::questionBankListControllerProvider);
    }
};

// Builds its key anew on each call. Equal keys have to lead to the same list, or the subscription,
// the reads and loadMore would each work on a different one. The id is also the one that is seeded
// and refreshed below.
auto submissionListProvider()
{
    return assessments::assignmentSubmissionsProvider(assessments::GradingListKey{QStringLiteral("as-1"), false});
}

// The grading lists are refreshed by rebuilding them.
class SubmissionList final : public PagedList {
public:
    SubmissionList()
    {
        for (int i = 0; i < 45; ++i) {
            app.service.module<QuestionsModule>()->addSubmission(
                QStringLiteral("as-1"),
                QuestionsModule::submissionRecord(QStringLiteral("s%1").arg(i), QStringLiteral("u1"),
                                                  QStringLiteral("SUBMITTED"), QStringLiteral("2026-03-03T10:00:00Z")));
        }
        app.storeSession(app.admin());
        app.authState();
        // Comes after the seeding and the sign-in, so the list cannot be built before its
        // submissions and its session exist.
        subscription_ = app.container->listen(provider(), [](auto, auto &) {});
    }
    ListView loaded() override
    {
        const auto list = settled([this] { return app.container->read(provider()); });
        return viewOf(list, list.meta.currentPage, list.hasNextPage(), list.isLoadingMore);
    }
    QCoro::Task<> loadMore() override { return state::notifierOf(*app.container, provider()).loadMore(); }
    QCoro::Task<> retry() override { return loadMore(); }
    // The rebuild is started by a plain call that returns no task, so this coroutine waits for the
    // new first page itself with settled, which runs the event loop. By co_return the page is in,
    // as the other lists' refresh tasks promise. The value read is not needed.
    QCoro::Task<> refresh() override
    {
        assessments::refreshAssignmentSubmissionLists(*app.container, QStringLiteral("as-1"));
        settled([this] { return app.container->read(provider()); });
        co_return;
    }
    // The pattern with its placeholder, not the path with the real id: counts and scripted answers
    // are looked up by this text.
    QString route() const override { return QStringLiteral("/assignments/:id/submissions"); }

private:
    static auto provider() -> decltype(submissionListProvider()) { return submissionListProvider(); }
    state::Subscription subscription_;
};

using MakeList = std::function<std::unique_ptr<PagedList>()>;

} // namespace

// Test columns carry their values through Qt's meta-type system. The macro has to stand at global
// scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(MakeList)

class PagingRulesTest : public QObject {
    Q_OBJECT

    static void lists()
    {
        // The column holds a function and not a finished list, because all rows are filled in
        // before the first one runs. Each row thus builds its own app and service only when its
        // test starts.
        QTest::addColumn<MakeList>("make");
        // The lambda is wrapped in MakeList because a value must have exactly the type of its
        // column.
        QTest::newRow("catalog") << MakeList([] { return std::make_unique<CatalogList>(); });
        QTest::newRow("search") << MakeList([] { return std::make_unique<SearchList>(); });
        QTest::newRow("enrolments") << MakeList([] { return std::make_unique<EnrollmentList>(); });
        QTest::newRow("notifications") << MakeList([] { return std::make_unique<NotificationList>(); });
        QTest::newRow("question library") << MakeList([] { return std::make_unique<QuestionLibraryList>(); });
        QTest::newRow("assignment submissions") << MakeList([] { return std::make_unique<SubmissionList>(); });
    }

private Q_SLOTS:
    // Qt Test finds the rows of a test by the _data suffix, so each test needs its own slot,
    // though all share lists().
    void readsThreePagesThenStops_data() { lists(); }
    void readsThreePagesThenStops()
    {
        QFETCH(MakeList, make);
        const auto list = make();
        QCOMPARE(list->loaded().items, 20);
        vardek::test::await(list->loadMore());
        vardek::test::await(list->loadMore());
        // The item count has gone 20, 40, 45, and the last five items stand on page 3.
        const ListView all = list->loaded();
        QCOMPARE(all.items, 45);
        QCOMPARE(all.page, 3);
        QVERIFY(!all.hasNext);

        // With no next page left, a further loadMore must end without asking the service: the
        // count stays at 3 requests.
        vardek::test::await(list->loadMore());
        QCOMPARE(list->requests(), 3);
        QCOMPARE(list->loaded().items, 45);
    }

    void failedNextPageKeepsTheList_data() { lists(); }
    void failedNextPageKeepsTheList()
    {
        QFETCH(MakeList, make);
        const auto list = make();
        list->loaded();
        // Scripted only after the first page is in; earlier, the first page would have taken the
        // failure.
        list->failNextAnswer();
        vardek::test::await(list->loadMore());
        ListView held = list->loaded();
        QCOMPARE(held.items, 20);
        QVERIFY(held.loadMoreFailed);
        QVERIFY(!held.loadingMore);

        vardek::test::await(list->retry());
        held = list->loaded();
        // 40 shows that the retry read page 2 again. Had the failure moved the page on, the retry
        // would have added the five items of page 3 and given 25.
        QCOMPARE(held.items, 40);
        QVERIFY(!held.loadMoreFailed);
    }

    void nextPageBeforeARefreshIsDropped_data() { lists(); }
    void nextPageBeforeARefreshIsDropped()
    {
        QFETCH(MakeList, make);
        const auto list = make();
        list->loaded();
        const int before = list->requests();
        list->holdNextAnswer();
        // Kept and not awaited: its answer cannot come until the clock is moved, so waiting here
        // would not end.
        auto nextPage = list->loadMore();
        // The request must have reached the service before the refresh starts. Otherwise the
        // refresh could take the held answer, and the next page the quick one.
        QTRY_COMPARE(list->requests(), before + 1);
        // The list can be read while the next page is on its way, because that wait is a flag
        // inside the value and not a loading state of the provider.
        QVERIFY(list->loaded().loadingMore);

        vardek::test::await(list->refresh());
        QCOMPARE(list->loaded().items, 20);

        list->releaseHeldAnswers();
        // Waits until the late answer has been dealt with, so the checks below cannot pass merely
        // because it has not arrived. Applied to the refreshed list, it would have made 40 items.
        vardek::test::await(std::move(nextPage));
        const ListView after = list->loaded();
        QCOMPARE(after.items, 20);
        QCOMPARE(after.page, 1);
        QVERIFY(!after.loadingMore);
        QVERIFY(!after.loadMoreFailed);
    }
};

// QTEST_MAIN supplies main(). The moc file is included below because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_MAIN(PagingRulesTest)
#include "tst_paging_rules.moc"
