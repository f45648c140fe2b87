// The user workspace against the fake: the switch sends one request and the users list takes the
// answer, the device limit change reads the user afresh (a newer e-mail, name, phone or roles
// are not overwritten), extending an enrolment by a month, the device limit's input rule,
// enrolling in several courses (k of n), releasing all devices, a failed list in its own tab,
// and the re-reads after the edit form.

#include "core/errors/snack_bar.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/enrollments/presentation/enroll_course_dialog.h"
#include "features/administration/people_fixture.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/application/user_workspace_actions.h"
#include "features/administration/users/presentation/admin_user_detail_screen.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/enrollments_module.h"
#include "support/open_dialogs.h"
#include "features/auth/application/auth_controller.h"

#include <QLabel>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_users;

// Drives AdminUserDetailScreen in a shown window against a fake service, then checks the requests
// the fake recorded, the bodies it got and the state the screen and its providers end in. init()
// builds a new fixture before each test function or data row and cleanup() drops it, so request
// counts start over. The usual path is to read a user through the repository, build the screen
// from it, start an action that returns a task, answer the dialog it opened and then await the
// task. That order matters: a task that waits for a dialog cannot end before the dialog is
// answered.
class UserWorkspaceTest : public QObject {
    Q_OBJECT

    // Declared first, so it outlives a fixture made with it.
    test::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    // Replaced by init() for each run. A test that wants another fixture swaps it before it makes
    // a screen, since a screen is built on the fixture's container.
    std::unique_ptr<test::PeopleFixture> f_;

    AdminUser userOf(const QString &id)
    {
        // This read goes to the fake like the screen's own reads, so a test that counts user reads
        // takes its starting count after calling it.
        return test::await(f_->container().read(adminUsersRepositoryProvider)->getById(id));
    }

    void show(AdminUserDetailScreen &screen)
    {
        // A fixed size and an exposed window are needed before the tests look at isVisible() or
        // click, since a widget in a window that is not shown never counts as visible.
        screen.resize(1000, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
    }

private Q_SLOTS:
    void init()
    {
        // No clock is passed here; the one test that moves time by hand makes its own fixture with
        // clock_.
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.platform = true});
    }
    void cleanup()
    {
        // Runs after the test function has returned, so its local screens and subscriptions are
        // already gone when the container goes.
        f_.reset();
    }

    void theSwitchSendsOneRequestAndTheListTakesTheAnswer()
    {
        // Listening keeps the list provider in use without a users screen. The list must be loaded
        // first, or there would be no row to take the answer.
        auto subscription = f_->container().listen(adminUserListControllerProvider, [](auto, auto) {});
        QTRY_VERIFY(f_->container().read(adminUserListControllerProvider).isData());
        const QString id = f_->app->student().id;
        // Counted after the first load. The same number after the switch shows that the row was
        // changed in the loaded list, not read again.
        const int reads = f_->service().count("GET", "/users");
        AdminUserDetailScreen screen(f_->container(), id, userOf(id));
        screen.resize(1000, 700);
        screen.show();
        // Switching on asks nothing, so its task can be awaited at once; switching off opens a
        // dialog first.
        test::await(screen.toggleEnabled(true));
        QCOMPARE(f_->service().count("PATCH", "/users/:id/enable"), 1);
        QCOMPARE(f_->service().count("GET", "/users"), reads);
        auto disable = screen.toggleEnabled(false);
        // The dialog is already in the window when toggleEnabled() hands back its task, so it is
        // looked up without waiting.
        auto *route = screen.window()->findChild<AppModalRoute *>();
        QVERIFY(route);
        test::buttonLabelled(route, "Disable")->click();
        test::await(std::move(disable));
        QCOMPARE(f_->service().count("PATCH", "/users/:id/disable"), 1);
        QCOMPARE(screen.user()->status, AdminUserStatus::disabled);
        // Kept in a local, so both iterators and the found row point into one list that outlives
        // the read.
        const auto items = f_->container().read(adminUserListControllerProvider).valueOrNull()->items;
        const auto row = std::find_if(items.begin(), items.end(), [&](const AdminUser &u) { return u.id == id; });
        QCOMPARE(row->status, AdminUserStatus::disabled);
    }

    // The update carries the other fields along with the limit, so values from the screen's older
    // copy would undo someone else's change. The body must therefore hold what the service has
    // now: the new e-mail, name and phone and both roles, beside maxDevices 4.
    void theDeviceLimitChangeReadsTheUserAfresh()
    {
        const QString id = f_->app->student().id;
        AdminUserDetailScreen screen(f_->container(), id, userOf(id));
        // Meanwhile another administrator changed the e-mail, the name, the phone and the roles.
        test::FakeUser *student = f_->service().user(id);
        // Written straight into the fake's record, with no request, so the screen still holds the
        // old values when the limit is changed.
        student->email = "amara.new@halvora.example";
        student->firstName = "Ama";
        student->roles = {"Student", "Administrator"};
        f_->people.setUserDetails(id, {.phone = QString("+46 1")});
        test::await(screen.setMaxDevices(4));
        const QJsonObject body = f_->service().last("PATCH", "/users/:id")->jsonObject();
        QCOMPARE(body.value("email").toString(), QString("amara.new@halvora.example"));
        QCOMPARE(body.value("firstName").toString(), QString("Ama"));
        QCOMPARE(body.value("phone").toString(), QString("+46 1"));
        QCOMPARE(body.value("roleIds").toArray().size(), 2);
        QCOMPARE(body.value("maxDevices").toInt(), 4);
        QCOMPARE(student->maxDevices, 4);
        QCOMPARE(screen.user()->maxDevices, 4);
    }

    // The signed-in administrator's own limit reaches the session user; while the session is not
    // known yet (restoring, its confirming read unanswered) the change waits for it instead of
    // leaving the session alone. Another user's limit leaves the session as it is.
    void theOwnLimitWaitsForTheSessionAndReachesIt()
    {
        // On the manual clock the delayed answer below arrives only when the test advances the
        // time.
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.clock = &clock_, .platform = true});
        const QString own = f_->app->admin().id;
        const int before = f_->app->authState().user->maxDevices;
        AdminUserDetailScreen other(f_->container(), f_->app->student().id, userOf(f_->app->student().id));
        // The new limit differs from the administrator's own, so a session that took it by mistake
        // would show in the next check.
        test::await(other.setMaxDevices(before + 3));
        QCOMPARE(f_->app->authState().user->maxDevices, before);

        AdminUserDetailScreen screen(f_->container(), own, userOf(own));
        // The confirming read answers the account as it was before the change, and late.
        const QJsonObject me = f_->service().user(own)->toJson();
        // Scripted before the controller is reset, because the listener added after the reset
        // starts the confirming read. As the answer holds the old limit, the final before + 1 can
        // only come from the change applied on top of it.
        f_->service().script("GET", "/auth/me", test::FakeProviderService::ok(me).withDelay(std::chrono::seconds(5)));
        f_->container().reset(auth::authControllerProvider);
        auto subscription = f_->container().listen(auth::authControllerProvider, [](auto, auto) {});
        QVERIFY(!f_->container().read(auth::authControllerProvider).hasValue());
        auto change = screen.setMaxDevices(before + 1);
        // The first PATCH was the other user's. The second is sent and stored while the session
        // still has no value, so only the session's update waits, not the request.
        QTRY_COMPARE(f_->service().count("PATCH", "/users/:id"), 2);
        QCOMPARE(f_->service().user(own)->maxDevices, before + 1);
        QVERIFY(!f_->container().read(auth::authControllerProvider).hasValue());
        // Exactly the scripted delay. Awaiting the task before this step would never end, as
        // nothing else moves the clock.
        clock_.advance(std::chrono::seconds(5));
        test::await(std::move(change));
        QCOMPARE(f_->app->authState().user->id, own);
        QCOMPARE(f_->app->authState().user->maxDevices, before + 1);
    }

    // A value of 0 stands for refused input. The rows lie on both sides of the range 1 to 20: 1
    // and 20 pass, 0 and 21 do not.
    void maxDevicesInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("7 with spaces") << " 7 " << 7;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("20") << "20" << 20;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("21") << "21" << 0;
        QTest::newRow("letters") << "two" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("negative") << "-3" << 0;
    }

    void maxDevicesInput()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        // An empty optional becomes 0, so one int column holds both outcomes: " 7 " gives 7, "two"
        // gives no value and so 0.
        QCOMPARE(parseMaxDevices(text).value_or(0), value);
    }

    void extendsAnEnrolmentByAMonth()
    {
        const QString id = f_->app->student().id;
        f_->app->enrollments().addEnrollment(
            id, [&] {
                // The source is added to the module's basic record before it is stored, hence the
                // lambda called in place.
                QJsonObject record = test::EnrollmentsModule::record({.id = "e-1", .userId = id, .courseId = "course-1"});
                record.insert("source", "ADMIN");
                return record;
            }());
        AdminUserDetailScreen screen(f_->container(), id, userOf(id));
        screen.resize(1000, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Waits for the enrolment to be drawn, so the list has been read before the extension
        // starts.
        QTRY_VERIFY(screen.findChild<QWidget *>("enrollment-e-1"));
        // Built by hand with an id and a course title; the id ties the renewal to the record
        // stored above.
        auto task = screen.extend(admin_enrollments::AdminEnrollment{.id = "e-1", .course = {.title = "Course course-1"}});
        auto *route = screen.window()->findChild<AppModalRoute *>();
        QVERIFY(route);
        // The preset sets three months and each minus click takes one off: 3 - 1 - 1 = 1, the
        // month expected below.
        QTest::mouseClick(route->findChild<QWidget *>("duration-preset-3"), Qt::LeftButton);
        for (int i = 0; i < 2; ++i) {
            route->findChild<AppButton *>("duration-minus")->click();
        }
        test::buttonLabelled(route, "Save")->click();
        test::await(std::move(task));
        const QString sent = f_->service().last("POST", "/enrollments/:id/renew")->jsonObject().value("newExpiresAt").toString();
        // Worked out from the current time with the application's own month rule, so the test
        // holds no fixed date.
        const QDateTime expected = admin_enrollments::enrollmentExpiryFromMonths(1, QDateTime::currentDateTimeUtc());
        QCOMPARE(sent, admin_enrollments::expiryWireText(expected));
        QVERIFY(f_->app->enrollments().enrollments(id).first().toObject().value("expiresAt").isString());
    }

    // The failing column is the number of the enrolment request the fake refuses, counted from 1,
    // with 0 for none. Two courses are chosen, so one refusal leaves 2 - 1 = 1 made and the
    // message names both numbers.
    void enrolsInEachChosenCourseAndCountsWhatWasMade_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<int>("made");
        QTest::addColumn<QString>("message");
        QTest::newRow("the first of two fails") << 1 << 1 << "Enrolled in 1 of 2 courses.";
        QTest::newRow("none fails") << 0 << 2 << "Enrolled in 2 courses.";
    }

    void enrolsInEachChosenCourseAndCountsWhatWasMade()
    {
        QFETCH(int, failing);
        QFETCH(int, made);
        QFETCH(QString, message);
        f_->service().module<test::CatalogModule>()->addCourses(3);
        const QString id = f_->app->student().id;
        AdminUserDetailScreen screen(f_->container(), id, userOf(id));
        show(screen);
        // Either widget shows that the enrolments have been read, so the count taken below does
        // not miss the opening read.
        QTRY_VERIFY(screen.findChild<QWidget *>("enrollments-empty") || screen.findChild<QWidget *>("enrollment-menu"));
        const int before = int(f_->app->enrollments().enrollments(id).size());
        const int reads = f_->service().count("GET", "/enrollments");
        if (failing > 0) {
            f_->people.failEnrollmentNumber(failing);
        }
        auto task = screen.enrollInCourse();
        auto *dialog = screen.window()->findChild<admin_enrollments::EnrollCourseDialog *>();
        QVERIFY(dialog);
        // The dialog loads its courses after it opens. At least three must be there, since those
        // at 1 and 2 are chosen.
        QTRY_VERIFY(dialog->shownTitles().size() >= 3);
        QVERIFY(!dialog->enrollButton()->isEnabled());
        const QList<admin_courses::AdminCourse> courses = *dialog->courses();
        dialog->toggle(courses.at(1));
        dialog->toggle(courses.at(2));
        QCOMPARE(dialog->enrollButton()->label(), QString("Enroll 2 courses"));
        dialog->enrollButton()->click();
        test::await(std::move(task));
        const auto posts = f_->service().requests("POST", "/enrollments");
        // The last two requests are this task's, in the order of choice. The refused one is
        // recorded too, so the second proves that a failure does not stop the rest.
        QCOMPARE(posts.at(posts.size() - 2).jsonObject().value("courseId").toString(), courses.at(1).id);
        QCOMPARE(posts.last().jsonObject().value("courseId").toString(), courses.at(2).id);
        QCOMPARE(int(f_->app->enrollments().enrollments(id).size()), before + made);
        QCOMPARE(SnackBarHost::of(screen).current()->text(), message);
        // The list reads its first page again, also after a failure.
        QTRY_VERIFY(f_->service().count("GET", "/enrollments") > reads);
    }

    // With one course chosen neither the button nor the message counts courses, and a failure
    // leaves the error as the only text.
    void aSingleFailedEnrolmentShowsOnlyTheError()
    {
        f_->service().module<test::CatalogModule>()->addCourses(1);
        const QString id = f_->app->student().id;
        AdminUserDetailScreen screen(f_->container(), id, userOf(id));
        show(screen);
        f_->people.failEnrollmentNumber(1);
        auto task = screen.enrollInCourse();
        auto *dialog = screen.window()->findChild<admin_enrollments::EnrollCourseDialog *>();
        QTRY_VERIFY(!dialog->shownTitles().isEmpty());
        const QList<admin_courses::AdminCourse> courses = *dialog->courses();
        dialog->toggle(courses.first());
        QCOMPARE(dialog->enrollButton()->label(), QString("Enroll"));
        dialog->enrollButton()->click();
        test::await(std::move(task));
        AppSnackBar *bar = SnackBarHost::of(screen).current();
        QVERIFY(bar);
        QVERIFY(!bar->text().startsWith("Enrolled"));
        // Checked on the failing path, where a flag cleared only after success would still be set.
        QVERIFY(!screen.isBusy());
    }

    // The two sessions carry different device ids, so they make two devices, and the message must
    // count 2.
    void resetReleasesEveryDeviceAndSaysHowMany()
    {
        const QString id = f_->app->student().id;
        (void)f_->service().issueSession(id, "11111111-0000-4000-8000-000000000001");
        (void)f_->service().issueSession(id, "11111111-0000-4000-8000-000000000002");
        AdminUserDetailScreen screen(f_->container(), id, userOf(id));
        show(screen);
        screen.selectTab(AdminUserDetailScreen::devicesTab);
        auto *reset = screen.findChild<QWidget *>("user-devices-reset");
        // The button exists before the devices are loaded and is only hidden, so it is found at
        // once and its visibility is awaited.
        QTRY_VERIFY(reset->isVisible());
        auto task = screen.resetDevices();
        auto *route = screen.window()->findChild<AppModalRoute *>();
        QVERIFY(route);
        test::buttonLabelled(route, "Reset")->click();
        test::await(std::move(task));
        QCOMPARE(f_->service().count("POST", "/devices/:userId/reset"), 1);
        QCOMPARE(SnackBarHost::of(screen).current()->text(), QString("Released 2 device(s)."));
        // Nothing left: "Reset all" goes once the list has loaded again.
        QTRY_VERIFY(screen.findChild<QWidget *>("devices-empty"));
        QVERIFY(!reset->isVisible());
    }

    void aFailedListShowsItsErrorWithRetry()
    {
        const QString id = f_->app->student().id;
        // Scripted for every read, not one, so a repeated read cannot replace the error while the
        // test waits.
        f_->service().scriptForever("GET", "/devices/:userId",
                                    test::FakeResponse::json(500, QJsonObject{{"errorCode", "INTERNAL_ERROR"}}));
        AdminUserDetailScreen screen(f_->container(), id, userOf(id));
        show(screen);
        screen.selectTab(AdminUserDetailScreen::devicesTab);
        QTRY_VERIFY(screen.findChild<QWidget *>("section-error"));
        QVERIFY(!screen.findChild<QWidget *>("user-devices-reset")->isVisible());
        // The enrolments are not affected.
        QTRY_VERIFY(screen.findChild<QWidget *>("enrollments-empty") || screen.findChild<QWidget *>("enrollment-menu"));
    }

    void closingTheEditFormStillReadsTheUserAndTheList()
    {
        auto subscription = f_->container().listen(adminUserListControllerProvider, [](auto, auto) {});
        QTRY_VERIFY(f_->container().read(adminUserListControllerProvider).isData());
        const QString id = f_->app->student().id;
        AdminUserDetailScreen screen(f_->container(), id, userOf(id));
        show(screen);
        // Both counts are taken after userOf() and the first list load, so the + 1 below stands
        // for the reads after the form alone.
        const int userReads = f_->service().count("GET", "/users/:id");
        const int listReads = f_->service().count("GET", "/users");
        auto task = screen.edit();
        auto *route = screen.window()->findChild<AppModalRoute *>();
        QVERIFY(route);
        // Closes the form with no result. edit() still has its reads to do, so its task is awaited
        // before they are counted.
        route->closeWith();
        test::await(std::move(task));
        QCOMPARE(f_->service().count("GET", "/users/:id"), userReads + 1);
        QCOMPARE(f_->service().count("GET", "/users"), listReads + 1);
    }
};

// QTEST_MAIN sets up an application with a GUI, which widgets need; QTEST_GUILESS_MAIN would not.
QTEST_MAIN(UserWorkspaceTest)
#include "tst_user_workspace.moc"
