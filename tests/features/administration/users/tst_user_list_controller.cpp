// The users list against the fake: filters reach the query, the last filter wins over an answer
// that comes late, next pages, one switch updating the row from its answer, a bulk switch with
// failures, the form's save with its mends, and the job poller on a manual clock.

#include "features/administration/enrollments/application/admin_enrollment_providers.h"
#include "features/administration/people_fixture.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/application/bulk_job_poller.h"
#include "features/administration/users/application/user_form_submit.h"
#include "support/await.h"
#include "support/enrollments_module.h"

#include <QTest>

#include <stdexcept>

using namespace vardek;
using namespace vardek::admin_users;
using namespace std::chrono_literals;

// Exercises the list controller, the form's save and the job poller without any widgets. The list
// tests add users, subscribe with listen(), call the controller and compare its state with the
// requests the fake recorded. Time moves only through clock_.advance(), so late answers and poll
// intervals are exact. Answers still arrive through the event loop, which is why many checks use
// the QTRY macros.
class UserListControllerTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    // Holds a pointer to clock_, so the clock is declared before it and outlives it.
    std::unique_ptr<test::PeopleFixture> f_;
    // Held for the length of a test. It must be dropped before the container it listens to, as
    // cleanup() does.
    state::Subscription subscription_;

    AdminUserListController &list() { return state::notifierOf(f_->container(), adminUserListControllerProvider); }
    // Dereferences the value without a check, so data must have arrived: call listen() first. The
    // result is a snapshot and doesn't follow later changes.
    AdminUserListState value() { return *f_->container().read(adminUserListControllerProvider).valueOrNull(); }

    void addUsers(int count, bool disabled = false)
    {
        for (int i = 0; i < count; ++i) {
            f_->service().addUser(test::FakeUser{.email = QString("%1%2@x.io").arg(disabled ? "off" : "on").arg(i),
                                                 .firstName = "Ann",
                                                 .lastName = QString("L%1").arg(i),
                                                 .roles = {"Student"},
                                                 .disabled = disabled});
        }
    }

    // Subscribing starts the first load, and the wait ends once its data is there. Users meant to
    // be in that first page must be added before this call.
    void listen()
    {
        subscription_ = f_->container().listen(adminUserListControllerProvider, [](auto, auto) {});
        QTRY_VERIFY(f_->container().read(adminUserListControllerProvider).isData());
    }

private Q_SLOTS:
    void init()
    {
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.clock = &clock_});
    }
    void cleanup()
    {
        subscription_ = {};
        f_.reset();
    }

    void filtersReachTheQuery()
    {
        addUsers(3);
        listen();
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("sortBy"), QString("createdAt"));
        // Each change is awaited, so its reload is over before the next one starts. The last
        // request then has to carry all three settings, which shows that a new filter keeps the
        // earlier ones.
        test::await(list().setSearch(QString("ann")));
        test::await(list().setRoleId(QString("role-student")));
        test::await(list().setSort("email", "asc"));
        const auto request = f_->service().last("GET", "/users");
        QCOMPARE(request->queryValue("search"), QString("ann"));
        QCOMPARE(request->queryValue("roleId"), QString("role-student"));
        QCOMPARE(request->queryValue("sortBy"), QString("email"));
        QCOMPARE(request->queryValue("sortOrder"), QString("asc"));
        QCOMPARE(value().filters.roleId, std::optional<QString>("role-student"));
        QCOMPARE(value().items.size(), 3);
    }

    void disabledThenActiveShowsOnlyActive()
    {
        addUsers(2, true);
        addUsers(3);
        listen();
        // Only the query for disabled users is slow. It is answered after 500 ms on the manual
        // clock, the others without delay.
        f_->people.setAnswerDelay([](const test::RecordedRequest &r) {
            return r.queryValue("status") == "DISABLED" ? 500ms : 0ms;
        });
        // Neither call is awaited here, so the second filter is set while the first request is
        // still open.
        auto disabled = list().setStatus(AdminUserStatus::disabled);
        auto active = list().setStatus(AdminUserStatus::active);
        test::await(std::move(active));
        // The active list is in place by now. Moving 600 ms passes the 500 ms delay and lets the
        // outdated answer in last.
        clock_.advance(600ms);
        // The overtaken call must still finish, although its answer may not replace the newer
        // list.
        test::await(std::move(disabled));
        QCOMPARE(value().filters.status, std::optional<AdminUserStatus>(AdminUserStatus::active));
        for (const AdminUser &user : value().items) {
            QCOMPARE(user.status, AdminUserStatus::active);
        }
    }

    void pagesAppend()
    {
        addUsers(45);
        listen();
        test::await(list().loadMore());
        test::await(list().loadMore());
        // The 45 added users and the two that the fixture brings make 47, reached by the first
        // load and two further pages.
        QCOMPARE(value().items.size(), 47);
        QVERIFY(!value().hasMore());
        const int reads = f_->service().count("GET", "/users");
        // With no more pages, loadMore() returns without sending a request, so the count of reads
        // stays the same.
        test::await(list().loadMore());
        QCOMPARE(f_->service().count("GET", "/users"), reads);
    }

    void oneSwitchTakesTheReturnedUser()
    {
        listen();
        const QString id = f_->app->student().id;
        // Counted after the first load, so that any reload caused by the switch would show up as a
        // higher number.
        const int reads = f_->service().count("GET", "/users");
        const AdminUser user = test::await(list().setUserEnabled(id, false));
        QCOMPARE(user.status, AdminUserStatus::disabled);
        QCOMPARE(f_->service().count("PATCH", "/users/:id/disable"), 1);
        QCOMPARE(f_->service().count("GET", "/users"), reads);
        // A copy is kept because value() returns a new state at each call, and begin() and end()
        // must come from the same list.
        const SharedList<AdminUser> items = value().items;
        const auto row = std::find_if(items.begin(), items.end(), [&](const AdminUser &u) { return u.id == id; });
        QVERIFY(row != items.end());
        QCOMPARE(row->status, AdminUserStatus::disabled);
    }

    void bulkSwitchCountsFailures()
    {
        addUsers(2);
        listen();
        // The unknown id stands in the middle on purpose: the user after it must still be
        // switched.
        const QStringList ids{f_->service().userByEmail("on0@x.io")->id, "missing-user", f_->service().userByEmail("on1@x.io")->id};
        const SwitchCounts counts = test::await(list().setUsersEnabled(ids, false));
        // The order is failed, then succeeded: the unknown id is the one failure, on0 and on1 are
        // the two successes.
        QCOMPARE(counts, (SwitchCounts{1, 2}));
        QVERIFY(f_->service().userByEmail("on0@x.io")->disabled);
        QVERIFY(f_->service().userByEmail("on1@x.io")->disabled);
        QCOMPARE(bulkSwitchMessage(false, counts.failed, counts.succeeded).tone, FeedbackTone::info);
    }

    void editingThePhoneKeepsBothRoles()
    {
        listen();
        test::FakeUser &both = f_->service().addUser(test::FakeUser{
            .email = "both@x.io", .firstName = "Bo", .lastName = "Th", .roles = {"Student", "Administrator"}});
        auto repository = f_->container().read(adminUsersRepositoryProvider);
        const AdminUser user = test::await(repository->getById(both.id));
        const QList<RoleSummary> roles = test::await(repository->listRoles());
        // The values start as a copy of what the user has, so the phone is the only difference and
        // the role equals initialRole. An unchanged role makes the save send the user's own role
        // ids.
        UserFormValues values = initialFormValues(user);
        values.phone = "+46 70 9";
        const UserFormOutcome outcome = test::await(submitUserForm(
            f_->container(), {.user = user, .initialRole = initialRoleName(user), .values = values, .roles = roles}));
        QCOMPARE(outcome.message, QString("User updated."));
        QCOMPARE(f_->service().user(both.id)->roles, (QStringList{"Student", "Administrator"}));
        QCOMPARE(f_->people.details(both.id).phone, std::optional<QString>("+46 70 9"));
    }

    void anEmptyRoleListIsNeverSent()
    {
        const int posts = f_->service().count("POST", "/users");
        // With no user given this is a create. The only role on offer is Administrator, so Student
        // has no id to send, and the save ends with a role error before any request.
        const UserFormOutcome outcome = test::await(submitUserForm(
            f_->container(), {.initialRole = "Student",
                              .values = {.email = "x@y.io", .firstName = "X", .lastName = "Y", .roleName = "Student"},
                              .roles = {{"r-admin", "Administrator"}}}));
        QCOMPARE(outcome.roleError, std::optional<QString>(noRoleMessage));
        QCOMPARE(f_->service().count("POST", "/users"), posts);
    }

    void aFailedListReloadStillSucceeds()
    {
        listen();
        // Scripted after listen(), so the first load isn't hit and the failure meets the reload
        // that follows the save.
        f_->service().script("GET", "/users", test::FakeProviderService::failure(500, "INTERNAL_SERVER_ERROR", "down"));
        auto repository = f_->container().read(adminUsersRepositoryProvider);
        const UserFormOutcome outcome = test::await(submitUserForm(
            f_->container(),
            {.initialRole = "Student",
             .values = {.email = "new@x.io", .firstName = "N", .lastName = "W", .roleName = "Student"},
             .roles = test::await(repository->listRoles())}));
        // The saved user and the plain success message come back although the list couldn't be
        // read again. The single POST below shows that the failure didn't repeat the save.
        QVERIFY(outcome.saved);
        QCOMPARE(outcome.message, QString("User created. A temporary password was emailed."));
        QCOMPARE(f_->service().count("POST", "/users"), 1);
    }

    void createWithCoursesCountsEnrolments()
    {
        // The second enrolment fails: c1 and c3 go through and c2 doesn't, which gives the "2 of
        // 3" in the message. A failed course stops neither the later ones nor the save.
        f_->people.failEnrollmentNumber(2);
        auto repository = f_->container().read(adminUsersRepositoryProvider);
        const UserFormOutcome outcome = test::await(submitUserForm(
            f_->container(),
            {.initialRole = "Student",
             .values = {.email = "kim@x.io", .firstName = "Kim", .lastName = "Ek", .roleName = "Student", .courseIds = {"c1", "c2", "c3"}},
             .roles = test::await(repository->listRoles()),
             .courses = {{"c1", "One", std::nullopt}, {"c2", "Two", std::nullopt},
                         {"c3", "Three", QDateTime(QDate(2026, 6, 30), QTime(21, 59, 59), Qt::UTC)}}}));
        QCOMPARE(outcome.message, QString("User created; enrolled in 2 of 3 courses. A temporary password was emailed."));
        QCOMPARE(f_->app->enrollments().enrollments(outcome.saved->id).size(), 2);
    }

    void pollerReadsAtOnceThenEveryTwoSeconds()
    {
        // Two readings report an unfinished job and the third reports it done. With the failed one
        // in between, that makes four requests but only three reported states.
        f_->people.setJobPollsUntilDone(2);
        f_->people.failJobPolls(0);
        auto repository = f_->container().read(adminUsersRepositoryProvider);
        const QString jobId = test::await(repository->enqueueBulkExport(std::nullopt, std::nullopt));
        QList<BulkJobState> seen;
        BulkJobPoller<BulkExportResult> poller(
            clock_, [repository, jobId] { return repository->getBulkExportStatus(jobId); },
            [&](const BulkJobStatus<BulkExportResult> &status) { seen.append(status.state); });
        poller.startPolling();
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(f_->service().count("GET", "/users/bulk-export/:jobId"), 1);
        // One millisecond short of the interval, so no second request yet. The single millisecond
        // further down completes the two seconds.
        clock_.advance(1999ms);
        QCOMPARE(f_->service().count("GET", "/users/bulk-export/:jobId"), 1);
        // A failed reading is ignored; polling goes on.
        f_->people.failJobPolls(1);
        clock_.advance(1ms);
        QTRY_COMPARE(f_->service().count("GET", "/users/bulk-export/:jobId"), 2);
        // The failed reading has to be over before the clock moves on, because a tick that falls
        // into an open reading is skipped.
        QTRY_VERIFY(!poller.isReading());
        QVERIFY(poller.isRunning());
        clock_.advance(2000ms);
        QTRY_COMPARE(seen.size(), 2);
        clock_.advance(2000ms);
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(seen.last(), BulkJobState::completed);
        QVERIFY(!poller.isRunning());
        // Ten seconds would hold five more ticks. The count stays at four because the completed
        // state stopped the poller.
        clock_.advance(10000ms);
        QCOMPARE(f_->service().count("GET", "/users/bulk-export/:jobId"), 4);
    }

    void aTickDuringAReadingStartsNone()
    {
        // Readings answered by hand: the first stays in flight across two ticks.
        QList<SharedPromise<BulkJobStatus<BulkExportResult>>> answers;
        QList<BulkJobState> seen;
        BulkJobPoller<BulkExportResult> poller(
            clock_,
            [&answers]() -> QCoro::Task<BulkJobStatus<BulkExportResult>> {
                // Each reading adds its own promise, so answers[n] settles reading n. The future
                // is taken into a local before the coroutine suspends, because later readings
                // append to the list.
                answers.append(SharedPromise<BulkJobStatus<BulkExportResult>>());
                const auto pending = answers.last().future();
                co_return co_await pending;
            },
            [&](const BulkJobStatus<BulkExportResult> &status) { seen.append(status.state); });
        poller.startPolling();
        QCOMPARE(poller.readings(), 1);
        // Two intervals pass while the first reading is unanswered. Both ticks are dropped, not
        // queued, so the number of readings stays at one.
        clock_.advance(4000ms);
        QCOMPARE(poller.readings(), 1);
        QVERIFY(poller.isReading());
        answers[0].trySetValue(BulkJobStatus<BulkExportResult>{"j", BulkJobState::processing, std::nullopt});
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY(!poller.isReading());
        // The skipped ticks aren't made up for: the next reading starts with the next regular
        // tick.
        clock_.advance(2000ms);
        QCOMPARE(poller.readings(), 2);
        // An exception ends this reading only. The poller keeps running and the callback isn't
        // called, so the final list holds two states for three readings.
        answers[1].trySetException(std::make_exception_ptr(std::runtime_error("unavailable")));
        QTRY_VERIFY(!poller.isReading());
        QVERIFY(poller.isRunning());
        clock_.advance(2000ms);
        QCOMPARE(poller.readings(), 3);
        answers[2].trySetValue(BulkJobStatus<BulkExportResult>{"j", BulkJobState::completed, BulkExportResult{}});
        QTRY_VERIFY(!poller.isRunning());
        QCOMPARE(seen, (QList<BulkJobState>{BulkJobState::processing, BulkJobState::completed}));
    }

    void pollerStopsWhenClosed()
    {
        // With this setting the job is still unfinished after both readings, so the end of polling
        // below comes from destroying the poller.
        f_->people.setJobPollsUntilDone(-1);
        auto repository = f_->container().read(adminUsersRepositoryProvider);
        const QString jobId = test::await(repository->enqueueBulkExport(std::nullopt, std::nullopt));
        int seen = 0;
        // Held by pointer so that it can be destroyed in the middle of the test.
        auto poller = std::make_unique<BulkJobPoller<BulkExportResult>>(
            clock_, [repository, jobId] { return repository->getBulkExportStatus(jobId); },
            [&](const BulkJobStatus<BulkExportResult> &) { ++seen; });
        poller->startPolling();
        QTRY_COMPARE(seen, 1);
        QVERIFY(!poller->isReading());
        clock_.advance(2000ms);
        QTRY_COMPARE(seen, 2);
        poller.reset(); // the dialog closed
        // Five intervals pass without a request: destroying the poller also ends its ticks.
        clock_.advance(10000ms);
        QCOMPARE(f_->service().count("GET", "/users/bulk-export/:jobId"), 2);
    }
};

QTEST_MAIN(UserListControllerTest)
#include "tst_user_list_controller.moc"
