// The administrator's round through people and access, on the demo data as `scripts/run` serves
// it and with the real screens offscreen: bulk-disabling the users a search found, changing only
// the phone of a user with both roles (both roles kept), creating a student enrolled in two
// courses with an expiry, extending an enrolment by a month, signing a device out, exporting the
// users and opening the workbook, and importing the sample workbook and reading its row errors.

#include "core/device/device_providers.h"
#include "core/errors/snack_bar.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_providers.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/search_field.h"
#include "features/administration/devices/application/admin_devices_providers.h"
#include "features/administration/devices/presentation/admin_device_tile.h"
#include "features/administration/devices/presentation/administrator_devices_screen.h"
#include "features/administration/enrollments/application/admin_enrollment_providers.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/enrollments/presentation/published_course_picker.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/application/bulk_user_jobs.h"
#include "features/administration/users/presentation/admin_user_detail_screen.h"
#include "features/administration/users/presentation/admin_user_form.h"
#include "features/administration/users/presentation/administrator_users_screen.h"
#include "features/administration/users/presentation/bulk_user_dialogs.h"
#include "features/auth/application/auth_controller.h"
#include "support/demo_client.h"
#include "support/await.h"
#include "support/demo_data.h"
#include "support/enrollments_module.h"
#include "support/fake_device_info_source.h"
#include "support/fake_platform_services.h"
#include "support/memory_keychain.h"
#include "support/people_module.h"
#include "support/user_workbook.h"
#include "support/open_dialogs.h"

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_users;
using namespace std::chrono_literals;

namespace {

// Works the administrators' screens and dialogs against a local fake service filled with the demo
// data, and compares what the service received or now holds with what the screens say. Each test
// gets a new service and a new provider container, with the administrator already signed in. An
// action that opens a dialog is started as a task, the dialog is then operated, and the task is
// awaited last because it ends only after the dialog. The id held here belongs to a demo user who
// is both administrator and student, and several tests depend on that.
const QString kBothRoles = QStringLiteral("user-demo-015");

// With no bar showing, the result is an empty string, so a comparison fails with both texts
// printed instead of following a null pointer.
QString snackText(QWidget &context)
{
    AppSnackBar *bar = SnackBarHost::of(context).current();
    return bar ? bar->text() : QString();
}

} // namespace

class PeopleWalkthroughTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FakePlatformServices> platform_;
    // The service is replaced in init(), so a user disabled or a device signed out by one test is
    // untouched again in the next. The test object itself lives through all the tests, which is
    // why cleanup() has to release these members by hand.
    std::unique_ptr<test::FakeProviderService> service_;
    std::unique_ptr<state::Container> container_;
    // Unlike the other members, this directory is made once and shared by all the tests of the
    // class.
    QTemporaryDir appData_;

    test::FakeUser administrator() const
    {
        // The account is found by its role, not by its place in the list. The first match wins,
        // and with no match an empty user is returned.
        for (const demo::DemoAccount &account : demo::demoAccounts()) {
            if (account.user.roles.contains(QStringLiteral("Administrator"))) {
                return account.user;
            }
        }
        return {};
    }

    AdminUser userOf(const QString &id)
    {
        // The user is read through the repository instead of a screen, so a test can compare
        // before and after whatever its screen shows.
        return test::await(container_->read(adminUsersRepositoryProvider)->getById(id));
    }

private Q_SLOTS:
    void init()
    {
        platform_ = std::make_unique<test::FakePlatformServices>();
        service_ = std::make_unique<test::FakeProviderService>();
        // The data is installed before the service listens, so no request can meet it half filled.
        // The client is pointed at the service only after that.
        demo::installDemoData(*service_);
        QVERIFY(service_->listen());
        container_ = std::make_unique<state::Container>();
        // The keychain is new and held in memory for each test, so a session stored by one test
        // cannot sign the next one in.
        test::overrideDemoClient(*container_, *service_, std::make_shared<test::MemoryKeychainBackend>(), appData_.path());
        const test::FakeUser admin = administrator();
        // The login is awaited, so every test begins with the administrator's session in place.
        test::await(state::notifierOf(*container_, auth::authControllerProvider).login(admin.email, admin.password));
    }

    void cleanup()
    {
        // The order is the reverse of init(): the container goes first, because what it holds
        // talks to the service.
        container_.reset();
        service_.reset();
        platform_.reset();
    }

    void bulkDisablesTheUsersASearchFound()
    {
        AdministratorUsersScreen screen(*container_);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The first load has to be over before the filters are set, so that they act on a list
        // that is ready.
        QTRY_VERIFY(container_->read(adminUserListControllerProvider).isData());
        auto &list = state::notifierOf(*container_, adminUserListControllerProvider);
        // The filter on active users matters at the end of the test: once the users found are
        // disabled they no longer match it, and the list has to become empty. Each change is
        // awaited before the next one is made.
        test::await(list.setStatus(AdminUserStatus::active));
        test::await(list.setSearch(QStringLiteral("kowalski")));
        // This is a copy of the items found, so it can still be walked after the list has been
        // read again and is empty.
        const SharedList<AdminUser> found = container_->read(adminUserListControllerProvider).valueOrNull()->items;
        // Two users are the least that make this a bulk action, and the message checked below has
        // its noun in the plural.
        QVERIFY(found.size() >= 2);
        screen.setSelecting(true);
        for (const AdminUser &user : found) {
            screen.setSelected(user.id, true);
        }
        // The task waits for the confirmation, so it is kept and finished only after Disable has
        // been clicked.
        auto task = screen.bulkSetEnabled(false);
        AppModalRoute *route = test::openDialogRouteIn(&screen);
        QVERIFY(route);
        test::buttonLabelled(route, "Disable")->click();
        test::await(std::move(task));
        for (const AdminUser &user : found) {
            // The service is asked about each user by id, so the check does not rest on what the
            // screen believes.
            QVERIFY(service_->user(user.id)->disabled);
        }
        QCOMPARE(snackText(screen), QString("Disabled %1 users.").arg(found.size()));
        // The active list no longer holds them.
        QTRY_VERIFY(container_->read(adminUserListControllerProvider).valueOrNull()->items.isEmpty());
    }

    void changesOnlyThePhoneAndKeepsBothRoles()
    {
        const AdminUser before = userOf(kBothRoles);
        // The demo user must hold both roles at the outset, or keeping them would prove nothing.
        QVERIFY(before.isAdministrator() && before.isStudent());
        AdminUserDetailScreen screen(*container_, kBothRoles, before);
        screen.resize(1280, 800);
        screen.show();
        auto edit = screen.edit();
        AppModalRoute *route = test::openDialogRouteIn(&screen);
        QVERIFY(route);
        auto *form = route->findChild<AdminUserForm *>();
        // The role choices may come later than the form itself, so the test waits for one of them
        // before it submits.
        QTRY_VERIFY(form->findChild<QWidget *>("role-Student"));
        form->field("user-phone")->setText("+46 70 999 00 11");
        // Submitting the form closes the dialog, and only then can the task of the edit end. Hence
        // the order of the two awaits.
        test::await(form->submit());
        test::await(std::move(edit));
        // The request is examined first: it has to carry two role ids although only the phone was
        // changed. The user is then read again to see that the service kept both roles.
        const QJsonObject body = service_->last("PATCH", "/users/:id")->jsonObject();
        QCOMPARE(body.value("phone").toString(), QString("+46 70 999 00 11"));
        QCOMPARE(body.value("roleIds").toArray().size(), 2);
        const AdminUser after = userOf(kBothRoles);
        QVERIFY(after.isAdministrator() && after.isStudent());
        QCOMPARE(after.phone, std::optional<QString>("+46 70 999 00 11"));
        // The open screen has to show the new phone too, not just the service.
        QCOMPARE(screen.user()->phone, after.phone);
    }

    void createsAStudentInTwoCoursesWithAnExpiry()
    {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        auto task = showAdminUserFormDialog(&window, *container_);
        AppModalRoute *route = test::openDialogRouteIn(&window);
        auto *form = route->findChild<AdminUserForm *>();
        // The form is filled in only once the role choices are there, as the created user is later
        // expected to have the Student role.
        QTRY_VERIFY(form->findChild<QWidget *>("role-Student"));
        form->field("user-email")->setText("new.student@learners.example");
        form->field("user-first-name")->setText("Noor");
        form->field("user-last-name")->setText("Haddad");
        auto picker = form->openCoursePicker();
        AppModalRoute *pickerRoute = nullptr;
        admin_enrollments::PublishedCoursePicker *courses = nullptr;
        // The picker opens as a second dialog over the form, so the open routes are searched for
        // the one that contains it. The function runs again on each try, until the picker exists
        // and has loaded at least two courses.
        QTRY_VERIFY([&] {
            for (AppModalRoute *open : window.findChildren<AppModalRoute *>()) {
                if ((courses = open->findChild<admin_enrollments::PublishedCoursePicker *>())) {
                    pickerRoute = open;
                }
            }
            return courses && courses->courses() && courses->courses()->size() >= 2;
        }());
        // Both courses are copied out of the list, because they are used after the search has
        // changed what the picker shows.
        const admin_courses::AdminCourse first = courses->courses()->at(0);
        const admin_courses::AdminCourse second = courses->courses()->at(1);
        // A search that hides the first course keeps it ticked.
        courses->toggle(first);
        courses->searchField()->setText(second.title);
        QVERIFY(!courses->shownTitles().contains(first.title));
        courses->toggle(second);
        // The count includes the course that the search has hidden: one title is out of view, yet
        // the label says 2.
        QCOMPARE(pickerRoute->findChild<QLabel *>("course-picker-count")->text(), QString("2 selected"));
        const QString firstId = first.id;
        const QString secondId = second.id;
        test::buttonLabelled(pickerRoute, "Done")->click();
        // The form receives the chosen courses when the picker's task ends, so that task is
        // awaited before they are counted.
        test::await(std::move(picker));
        QCOMPARE(form->courses().size(), 2);
        // The expiry is the end of a day, so the last day counts in full. It is given to the
        // second course only, by its id.
        const QDateTime expiry = admin_enrollments::endOfDay(QDate::currentDate().addMonths(3));
        form->setCourseExpiry(secondId, expiry);
        test::await(form->submit());
        test::await(std::move(task));
        const test::FakeUser *created = service_->userByEmail("new.student@learners.example");
        QVERIFY(created);
        QCOMPARE(created->roles, QStringList{"Student"});
        const QJsonArray enrolled = service_->module<test::EnrollmentsModule>()->enrollments(created->id);
        QCOMPARE(enrolled.size(), 2);
        const auto courseOf = [&](const QString &id) {
            // The enrolments are looked up by course id, since their order is not assumed. The
            // result is an iterator, which is compared with end() before it is read.
            return std::find_if(enrolled.begin(), enrolled.end(),
                                [&](const QJsonValue &e) { return e[u"courseId"].toString() == id; });
        };
        QVERIFY(courseOf(firstId) != enrolled.end());
        QVERIFY(courseOf(secondId) != enrolled.end());
        // The expected time is turned into text by the helper for the wire format, so the
        // comparison covers the exact string and not only the moment it names.
        QCOMPARE((*courseOf(secondId))[u"expiresAt"].toString(), admin_enrollments::expiryWireText(expiry));
        QCOMPARE(snackText(window), QString("User created and enrolled in 2 courses. A temporary password was emailed."));
    }

    void extendsAnEnrolmentByAMonthAndSignsADeviceOut()
    {
        AdminUserDetailScreen screen(*container_, kBothRoles, userOf(kBothRoles));
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.selectTab(AdminUserDetailScreen::enrollmentsTab);
        // The menu appears once the enrolments have loaded, so the value read next is present and
        // its first item can be taken.
        QTRY_VERIFY(screen.findChild<QWidget *>("enrollment-menu"));
        const auto enrollments =
            container_->read(admin_enrollments::adminUserEnrollmentsProvider(kBothRoles)).valueOrNull()->items;
        const admin_enrollments::AdminEnrollment first = enrollments.first();
        auto extend = screen.extend(first);
        AppModalRoute *route = test::openDialogRouteIn(&screen);
        QVERIFY(route);
        // The preset sets 3 months and the two clicks on minus lead from 3 to 2 to 1. That is why
        // the expected expiry is worked out for 1 month.
        QTest::mouseClick(route->findChild<QWidget *>("duration-preset-3"), Qt::LeftButton);
        route->findChild<AppButton *>("duration-minus")->click();
        route->findChild<AppButton *>("duration-minus")->click();
        test::buttonLabelled(route, "Save")->click();
        test::await(std::move(extend));
        const QString sent =
            service_->last("POST", "/enrollments/:id/renew")->jsonObject().value("newExpiresAt").toString();
        QCOMPARE(sent, admin_enrollments::expiryWireText(
                           admin_enrollments::enrollmentExpiryFromMonths(1, QDateTime::currentDateTime())));
        QCOMPARE(snackText(screen), QString("Enrollment extended."));

        screen.selectTab(AdminUserDetailScreen::devicesTab);
        // The devices are read through the repository, so this step does not depend on when the
        // tab has drawn its rows.
        const auto devices = test::await(container_->read(admin_devices::adminDevicesRepositoryProvider)->listForUser(kBothRoles));
        QVERIFY(!devices.isEmpty());
        auto logout = screen.logoutDevice(devices.first());
        // The same variable now takes the second dialog; the route of the first must not be used
        // after its task has ended.
        route = test::openDialogRouteIn(&screen);
        QVERIFY(route);
        test::buttonLabelled(route, "Log out")->click();
        test::await(std::move(logout));
        // The service has to hold the device as revoked; the message on the screen alone would not
        // prove the sign-out.
        QVERIFY(service_->device(devices.first().id)->revoked);
        QCOMPARE(snackText(screen), "Logged out " + devices.first().label() + ".");
    }

    // The devices tab on the demo: find the user who holds both roles by name, open their
    // devices, sign the first row out with its own link and see the list read again.
    void signsADeviceOutFromTheDevicesTab()
    {
        admin_devices::AdministratorDevicesScreen screen(*container_);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const AdminUser user = userOf(kBothRoles);
        // More than one user may share the last name, so the card is then picked by an object name
        // that contains the user's id.
        screen.findChild<QLineEdit *>()->setText(user.lastName);
        AppPressable *card = nullptr;
        // The assignment inside the condition is intended: each try looks the card up again and
        // keeps the pointer once it is found.
        QTRY_VERIFY((card = screen.findChild<AppPressable *>("devices-user-" + kBothRoles)));
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_VERIFY(!screen.deviceTiles().isEmpty());
        // The number of rows and the device are copied before the sign-out, because reading the
        // list again may replace the tiles.
        const qsizetype before = screen.deviceTiles().size();
        admin_devices::AdminDeviceTile *first = screen.deviceTiles().first();
        const admin_devices::AdminDevice device = first->device();
        // The sign-out is started by a click, so there is no task to await. The dialog, the
        // service, the message and the list are each polled instead.
        QTest::mouseClick(first->logoutLink(), Qt::LeftButton);
        AppModalRoute *route = nullptr;
        QTRY_VERIFY((route = test::openDialogRouteIn(&screen)));
        test::buttonLabelled(route, "Log out")->click();
        QTRY_VERIFY(service_->device(device.id)->revoked);
        QTRY_COMPARE(snackText(screen), "Logged out " + device.label() + ".");
        // One row fewer than before shows that the list was read again after the sign-out.
        QTRY_COMPARE(screen.deviceTiles().size(), before - 1);
    }

    void exportsTheUsersAndOpensTheWorkbook()
    {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        auto task = showBulkExportDialog(&window, *container_, std::nullopt, std::nullopt);
        AppModalRoute *route = test::openDialogRouteIn(&window);
        QVERIFY(route);
        auto *state = route->findChild<QLabel *>("export-state");
        // The job ends at its second reading, 2 s after the first.
        QTRY_VERIFY_WITH_TIMEOUT(state->text().endsWith(" user(s) ready to download."), 8000);
        // It is not enough for the button to exist: it has to be visible in full before it is
        // clicked.
        QTRY_VERIFY(test::isShownWhole(test::buttonLabelled(route, "Download .xlsx")));
        test::buttonLabelled(route, "Download .xlsx")->click();
        // The download is handed to the platform's URL launcher, and the fake one records the
        // address instead of opening it. The test then fetches that address itself.
        QCOMPARE(platform_->urlLauncher->opened.size(), 1);
        const QUrl address = platform_->urlLauncher->opened.first();
        // This is a plain network manager, not the app's client, so the address has to work
        // without the headers of the session, as it must in a browser.
        QNetworkAccessManager network;
        // The caller owns the reply. It is declared after the manager and is therefore destroyed
        // before it.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(address)));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const test::WorkbookSheet sheet = test::readWorkbook(reply->readAll());
        // The number is a lower bound, so the demo data may grow without breaking the test. The
        // first row must also have a cell under "email", which shows that the sheet was read by
        // its columns.
        QVERIFY(sheet.rows.size() > 120);
        QVERIFY(sheet.rows.first().cells.contains("email"));
        test::buttonLabelled(route, "Close")->click();
        test::await(std::move(task));
    }

    void importsTheSampleAndReadsItsRowErrors()
    {
        // The path is joined at compile time from the source directory, so the sample is found
        // whatever directory the test is started in.
        const QString sample = QStringLiteral(VARDEK_SOURCE_DIR "/docs/samples/users-import-sample.xlsx");
        QVERIFY(QFile::exists(sample));
        // The picker's answer has to be ready before Choose file is clicked, because that click is
        // what asks for it.
        platform_->filePicker->answerFiles({sample});
        QWidget window;
        window.resize(1280, 800);
        window.show();
        auto task = showBulkImportDialog(&window, *container_);
        AppModalRoute *route = test::openDialogRouteIn(&window);
        test::buttonLabelled(route, "Choose file")->click();
        auto *rows = route->findChild<QListWidget *>("import-row-errors");
        // The import runs on after the file has been chosen, so its row errors are polled for up
        // to 8 seconds. The null check comes first, so that a missing list fails the test instead
        // of crashing it.
        QTRY_VERIFY_WITH_TIMEOUT(rows && rows->count() > 0, 8000);
        for (int i = 0; i < rows->count(); ++i) {
            // The entry's own text is given as the failure message, so a wrong one can be read
            // straight from the test output.
            QVERIFY2(rows->item(i)->text().startsWith("Row "), qPrintable(rows->item(i)->text()));
        }
        // The errors do not stop the import as a whole: the dialog has to report imported rows
        // beside the ones that failed.
        QVERIFY(route->findChild<QLabel *>("import-state")->text().contains(" row(s) imported successfully."));
        test::buttonLabelled(route, "Close")->click();
        test::await(std::move(task));
    }
};

QTEST_MAIN(PeopleWalkthroughTest)
#include "tst_people_walkthrough.moc"
