// The devices screen against the fake on a manual clock: one search 400 ms after the last
// keystroke and none for spaces; the results as cards that open a user; that user's devices with
// the usage line, rows that follow the sort menu, an unnamed device named by its platform in the
// sign-out, a reset that releases them; going back reads the same query again; failed reads show
// the error view with "Retry", and a failed sign-out keeps the list.

#include "core/async/clock_provider.h"
#include "core/errors/snack_bar.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "features/administration/devices/presentation/admin_device_tile.h"
#include "features/administration/devices/presentation/administrator_devices_screen.h"
#include "features/administration/people_fixture.h"
#include "support/await.h"
#include "support/open_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_devices;
using namespace std::chrono_literals;

namespace {

// Looks for a part of the text in any label of the dialog. It reads through styledTextOf(), as the
// other checks of styled labels here do, and not through QLabel::text().
bool routeSays(AppModalRoute *route, const QString &text)
{
    for (QLabel *label : route->findChildren<QLabel *>()) {
        if (styledTextOf(label).contains(text)) {
            return true;
        }
    }
    return false;
}

// Keeps the order of the tiles, so comparing the result checks the sorting as well as the names.
QStringList titlesOf(const QList<AdminDeviceTile *> &tiles)
{
    QStringList titles;
    for (AdminDeviceTile *tile : tiles) {
        titles.append(tile->title());
    }
    return titles;
}

} // namespace

// Two kinds of time meet here. The search delay runs on clock_ and moves only when a test advances
// it, while answers from the fake arrive through the event loop and are polled for in real time.
class DevicesScreenTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    // Holds a pointer to clock_ and is therefore declared after it.
    std::unique_ptr<test::PeopleFixture> f_;
    // Built on the fixture's container, so it is declared last and destroyed first.
    std::unique_ptr<AdministratorDevicesScreen> screen_;

    // Replaces the whole text at once, so one call stands for one keystroke however long the text
    // is.
    void type(const QString &text)
    {
        screen_->findChild<QLineEdit *>()->setText(text);
    }

    // Searches and waits for the result card of the user.
    AppPressable *search(const QString &text, const QString &userId)
    {
        type(text);
        // Exactly the search delay, which makes the request due at once.
        clock_.advance(400ms);
        AppPressable *card = nullptr;
        QDeadlineTimer deadline(5000);
        // Gives up after five real seconds and returns null, so a caller should check the card
        // before using it. Processing events inside the loop is what lets the answer arrive and
        // the card be built.
        while (!(card = screen_->findChild<AppPressable *>("devices-user-" + userId)) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return card;
    }

    // Returns an empty string when no snack bar is showing, so callers can compare without a null
    // check.
    QString snack() const
    {
        AppSnackBar *bar = SnackBarHost::of(*screen_).current();
        return bar ? bar->text() : QString();
    }

    // Issuing a session creates the device, and its fields are then overwritten in the fake's own
    // record. Call it before the screen reads the list. The returned pointer is borrowed from the
    // service and lets a test watch fields such as revoked.
    test::FakeDevice *registerDevice(const QString &userId, const QString &identifier, const QString &platform,
                                     const QString &name, QDateTime registered, QDateTime seen)
    {
        const auto session = f_->service().issueSession(userId, identifier);
        test::FakeDevice *device = f_->service().device(session.deviceId);
        device->platform = platform;
        device->deviceName = name;
        device->registeredAt = registered;
        device->lastSeenAt = seen;
        return device;
    }

private Q_SLOTS:
    void init()
    {
        // The fixture shares the test's clock, so advancing clock_ also moves the time that the
        // screen's search delay runs on.
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.clock = &clock_, .platform = true});
        screen_ = std::make_unique<AdministratorDevicesScreen>(f_->container());
        screen_->resize(1000, 700);
        screen_->show();
        // The tests check isVisible() and send mouse clicks, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(screen_.get()));
    }
    void cleanup()
    {
        // The screen goes before the fixture because it uses the fixture's container.
        screen_.reset();
        f_.reset();
    }

    void searchesOnceAfterTheLastKeystroke()
    {
        QVERIFY(screen_->findChild<EmptyStateView *>("devices-find-user")->isVisible());
        QCOMPARE(screen_->appBarTitle(), QString());
        // Requests are counted from here, so reads made while the screen was set up do not matter.
        const int before = f_->service().count("GET", "/users");
        type("ok");
        clock_.advance(200ms);
        type("okafor");
        // The first text was typed at 0 ms and the second at 200 ms, which puts the clock at 599
        // ms. A delay that did not restart would have fired at 400 ms.
        clock_.advance(399ms);
        QCOMPARE(f_->service().count("GET", "/users"), before);
        // The clock reaches 600 ms, exactly 400 ms after the second text, and a single request
        // carries only that text.
        clock_.advance(1ms);
        QTRY_COMPARE(f_->service().count("GET", "/users"), before + 1);
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("search"), QString("okafor"));
        QTRY_VERIFY(screen_->findChild<AppPressable *>("devices-user-" + f_->app->student().id));
        QVERIFY(!screen_->findChild<EmptyStateView *>("devices-find-user")->isVisible());

        type("   ");
        clock_.advance(400ms);
        // Spaces are trimmed to an empty query, which removes the results and brings back the
        // opening hint.
        QCOMPARE(screen_->query(), QString());
        QVERIFY(!screen_->resultsView());
        QVERIFY(screen_->findChild<EmptyStateView *>("devices-find-user")->isVisible());
        // Still one request more than at the start, so the blank text sent nothing.
        QCOMPARE(f_->service().count("GET", "/users"), before + 1);

        type("nobody-by-this-name");
        clock_.advance(400ms);
        QTRY_VERIFY(screen_->findChild<EmptyStateView *>("devices-no-users"));
        QCOMPARE(screen_->findChild<EmptyStateView *>("devices-no-users")->title(), QString("No users found"));
    }

    void devicesOfAUserTheirSortAndTheirSignOut()
    {
        const QString id = f_->app->student().id;
        const QDateTime day(QDate(2026, 1, 10), QTime(12, 0), Qt::UTC);
        // The desktop was registered on the 10th and seen on the 13th; the phone has the 11th for
        // both. Newest last seen therefore puts the desktop first, and newest registered puts the
        // phone first. The null name makes the desktop the unnamed device.
        test::FakeDevice *desktop = registerDevice(id, "22222222-0000-4000-8000-000000000001", "DESKTOP", QString(),
                                                   day, day.addDays(3));
        registerDevice(id, "22222222-0000-4000-8000-000000000002", "ANDROID", "Pixel", day.addDays(1), day.addDays(1));
        AppPressable *card = search("okafor", id);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(screen_->appBarTitle(), QString("User devices"));
        QTRY_COMPARE(screen_->deviceTiles().size(), 2);
        QCOMPARE(styledTextOf(screen_->findChild<QLabel *>("devices-usage")), QString("2 / 2 device slots used"));
        // Last seen, newest first: the unnamed desktop, then the phone.
        QCOMPARE(styledTextOf(screen_->findChild<QLabel *>("devices-sort-label")), QString("Last seen · newest"));
        QCOMPARE(titlesOf(screen_->deviceTiles()), (QStringList{"Unnamed device", "Pixel"}));
        QVERIFY(screen_->deviceTiles().first()->subtitle().startsWith("Desktop · Last seen "));

        // The sort menu: "Name" sorts A to Z by the name, or the platform's wire value without one.
        auto *sort = screen_->findChild<AppPopupMenuButton *>("devices-sort");
        sort->openMenu();
        // The menu is polled for, because it may not exist yet when openMenu() returns.
        QTRY_VERIFY(sort->menu());
        QStringList entries;
        for (AppPopupMenuItem *item : sort->menu()->findChildren<AppPopupMenuItem *>()) {
            // An entry without a value becomes an empty string, so an extra entry of that kind
            // would fail the comparison below and not pass unnoticed.
            entries.append(item->value().isValid() ? label(DeviceSortField(item->value().toInt())) : QString());
        }
        QCOMPARE(entries, (QStringList{"Last seen", "Registered", "Name", "Platform"}));
        // The menu is only checked for its entries; the sorting below is driven through
        // toggleSort() directly.
        sort->closeMenu();
        screen_->toggleSort(DeviceSortField::name);
        QCOMPARE(styledTextOf(screen_->findChild<QLabel *>("devices-sort-label")), QString("Name · A–Z"));
        // The order shows which key is used: "DESKTOP" comes before "Pixel", while the displayed
        // title "Unnamed device" would come after it.
        QCOMPARE(titlesOf(screen_->deviceTiles()), (QStringList{"Unnamed device", "Pixel"}));
        screen_->toggleSort(DeviceSortField::name);
        QCOMPARE(titlesOf(screen_->deviceTiles()), (QStringList{"Pixel", "Unnamed device"}));
        // Leaving "Name" at Z to A does not make this ascending; the new field starts at newest.
        screen_->toggleSort(DeviceSortField::registered);
        QCOMPARE(styledTextOf(screen_->findChild<QLabel *>("devices-sort-label")), QString("Registered · newest"));
        QCOMPARE(titlesOf(screen_->deviceTiles()), (QStringList{"Pixel", "Unnamed device"}));

        // Signing out the unnamed desktop names it by its platform's wire value.
        AdminDeviceTile *unnamed = screen_->deviceTiles().last();
        // The desktop is the last tile under the current sort. The tile belongs to the list as it
        // stands now, so it is not used again after the list has been read anew.
        QTest::mouseClick(unnamed->logoutLink(), Qt::LeftButton);
        AppModalRoute *route = nullptr;
        // The inner parentheses hold an assignment: each retry looks for the dialog again and
        // keeps the pointer for the lines below.
        QTRY_VERIFY((route = test::openDialogRouteIn(screen_.get())));
        QVERIFY(routeSays(route, "This signs out \"DESKTOP\" for Amara Okafor. Other devices stay signed in."));
        test::buttonLabelled(route, "Log out")->click();
        // The registry, the snack bar and the list change one after another, so each is waited for
        // on its own.
        QTRY_VERIFY(desktop->revoked);
        QTRY_COMPARE(snack(), QString("Logged out DESKTOP."));
        QTRY_COMPARE(screen_->deviceTiles().size(), 1);
        QCOMPARE(styledTextOf(screen_->findChild<QLabel *>("devices-usage")), QString("1 / 2 device slots used"));
        // The sort choice stays after the list is read again.
        QCOMPARE(screen_->sort().field, DeviceSortField::registered);

        // The returned task ends only after the dialog is answered, so the button has to be
        // clicked before the await below.
        auto reset = screen_->confirmReset();
        route = test::openDialogRouteIn(screen_.get());
        QVERIFY(routeSays(route, "This releases every device registered to Amara Okafor, letting them sign in from new "
                                 "devices up to the account limit."));
        test::buttonLabelled(route, "Reset")->click();
        test::await(std::move(reset));
        // Only the phone is left to release, since the desktop was already signed out.
        QCOMPARE(snack(), QString("Released 1 device(s)."));
        // The view is looked up before its visibility is asked for, as it may not exist during the
        // first tries.
        QTRY_VERIFY(screen_->findChild<EmptyStateView *>("devices-none") &&
                    screen_->findChild<EmptyStateView *>("devices-none")->isVisible());
        QVERIFY(!screen_->findChild<AppButton *>("devices-reset-all")->isEnabled());
        QVERIFY(screen_->deviceTiles().isEmpty());

        // Back to the search: the same query, read again.
        const int reads = f_->service().count("GET", "/users");
        QTest::mouseClick(screen_->findChild<AppButton *>("devices-back"), Qt::LeftButton);
        QCOMPARE(screen_->query(), QString("okafor"));
        QCOMPARE(screen_->appBarTitle(), QString());
        // The clock is not advanced here, so this read does not wait for the 400 ms that typing
        // would need.
        QTRY_COMPARE(f_->service().count("GET", "/users"), reads + 1);
        QTRY_VERIFY(screen_->findChild<AppPressable *>("devices-user-" + id));
    }

    void aUserWithoutACapCountsSignedInDevices()
    {
        // The user has no roles and so no device cap, which changes the usage line from slots to a
        // plain count.
        test::FakeUser &guest = f_->service().addUser(
            test::FakeUser{.email = "guest@x.io", .firstName = "Gus", .lastName = "Guest", .roles = {}});
        // The platform is one the app does not know, to check the fallback on the tile as well as
        // in the record.
        registerDevice(guest.id, "33333333-0000-4000-8000-000000000001", "SOMETHING-NEW", "Kiosk",
                       QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC), QDateTime(QDate(2026, 1, 3), QTime(8, 0), Qt::UTC));
        AppPressable *card = search("guest", guest.id);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_COMPARE(screen_->deviceTiles().size(), 1);
        QCOMPARE(styledTextOf(screen_->findChild<QLabel *>("devices-usage")), QString("1 device signed in"));
        // An unknown platform is listed as the web.
        QVERIFY(screen_->deviceTiles().first()->subtitle().startsWith("Web · Last seen "));
    }

    void failedReadsShowTheErrorViewWithRetry()
    {
        // The scripted failure answers one request only, so the retry below reaches the fake's
        // normal data.
        f_->service().script("GET", "/users", test::FakeProviderService::failure(500, "INTERNAL", "Search is down"));
        type("okafor");
        clock_.advance(400ms);
        QTRY_VERIFY(screen_->resultsView() && screen_->resultsView()->shownState() == AsyncViewState::error);
        QVERIFY(screen_->resultsView()->errorView()->retryButton()->isVisible());
        // Retry reads again at once; no further advance of the clock is needed.
        screen_->resultsView()->errorView()->retryButton()->click();
        const QString id = f_->app->student().id;
        QTRY_VERIFY(screen_->findChild<AppPressable *>("devices-user-" + id));

        // The failure is set before the card is clicked, because opening the user starts the read.
        // The path is the route's pattern and not a path with a real id.
        f_->service().script("GET", "/devices/:userId", test::FakeProviderService::failure(500, "INTERNAL", "Devices are down"));
        QTest::mouseClick(screen_->findChild<AppPressable *>("devices-user-" + id), Qt::LeftButton);
        // The view is checked for null first, since it may not be there until the user has opened.
        QTRY_VERIFY(screen_->devicesView() && screen_->devicesView()->shownState() == AsyncViewState::error);
        screen_->devicesView()->errorView()->retryButton()->click();
        QTRY_COMPARE(screen_->devicesView()->shownState(), AsyncViewState::data);
    }

    void aFailedSignOutKeepsTheListAndFreesTheScreen()
    {
        const QString id = f_->app->student().id;
        const QDateTime day(QDate(2026, 1, 10), QTime(12, 0), Qt::UTC);
        registerDevice(id, "22222222-0000-4000-8000-000000000003", "WEB", "Browser", day, day);
        QTest::mouseClick(search("okafor", id), Qt::LeftButton);
        QTRY_COMPARE(screen_->deviceTiles().size(), 1);
        // A copy is taken, so the record stays usable for both sign-outs whatever happens to the
        // tile.
        const AdminDevice device = screen_->deviceTiles().first()->device();
        // Counted after the first list has loaded, so that any new read after the failed sign-out
        // would show.
        const int reads = f_->service().count("GET", "/devices/:userId");
        f_->service().script("DELETE", "/devices/:userId/:deviceId",
                             test::FakeProviderService::failure(500, "INTERNAL", "Could not sign out"));
        // The sign-out waits for the dialog, so the button is clicked first and the task awaited
        // afterwards.
        auto logout = screen_->confirmLogout(device);
        test::buttonLabelled(test::openDialogRouteIn(screen_.get()), "Log out")->click();
        test::await(std::move(logout));
        QVERIFY(!snack().isEmpty());
        // The exact wording is left open; there has to be a message, and it must not be the one
        // for success.
        QVERIFY(!snack().startsWith("Logged out"));
        // A failed sign-out does not read the devices again, and the tile stays in place.
        QCOMPARE(f_->service().count("GET", "/devices/:userId"), reads);
        QCOMPARE(screen_->deviceTiles().size(), 1);
        // Not busy any more: the next sign-out asks again.
        auto again = screen_->confirmLogout(device);
        // A screen still busy with the failed attempt would open no dialog, so its appearance
        // shows that the flag was cleared.
        QTRY_VERIFY(test::openDialogRouteIn(screen_.get()));
        // Closing the dialog without a value answers it with no confirmation, which lets the
        // second task end; awaiting it with the dialog still open would not finish.
        test::openDialogRouteIn(screen_.get())->closeWith();
        test::await(std::move(again));
    }
};

QTEST_MAIN(DevicesScreenTest)
#include "tst_devices_screen.moc"
