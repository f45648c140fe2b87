// The account page, the student app bar's avatar menu and the sign-out confirmation, through real
// widgets against the fake service.

#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "features/shell/presentation/menu_account.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/shell/presentation/account_menu.h"
#include "features/auth/application/auth_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/presentation/profile_screen.h"
#include "features/shell/presentation/student_page_app_bar.h"
#include "features/shell/application/shell_tab_providers.h"
#include "support/await.h"
#include "support/test_app.h"

#include <QLabel>

#include <algorithm>
#include <QTest>

using namespace vardek;
using namespace vardek::profile;
using vardek::shell::StudentPageAppBar;
using namespace vardek::test;

namespace {

// Whether the bar holds the administrators' account menu (search and avatar).
bool hasAdministratorMenu(QWidget *bar)
{
    // findChildren searches all levels below the bar, so the menu is found however deeply it is
    // nested. The role is checked as well, because finding a menu does not tell whose it is.
    const auto menus = bar->findChildren<shell::AccountMenu *>();
    return std::any_of(menus.begin(), menus.end(),
                       [](const shell::AccountMenu *menu) { return menu->role() == shell::AccountRole::administrator; });
}

struct Fixture {
    // The hook runs before a session is stored or a screen exists. Devices and scripted answers
    // set up in it are therefore in place for the page's first request.
    explicit Fixture(std::function<void(TestApp &)> prepare = {})
    {
        // The tests compare only the router's location, so blank widgets stand for the target
        // pages. The redirect callback returns no location, so each navigation ends where the
        // click sent it.
        const auto page = [](const RouteMatch &) { return new QWidget; };
        router = std::make_shared<Router>(
            QList<RouteDefinition>{{.path = "/home", .build = page},
                                   {.path = "/change-password", .build = page},
                                   {.path = "/admin/audit", .build = page},
                                   {.path = "/admin/email-templates", .build = page}},
            "/home", [](const RouteLocation &) { return std::optional<QString>(); });
        // Widgets built on this container get the fixture's router, which is why a click on a row
        // can be checked through the router's current location.
        app.container->overrideWithValue(routerProvider, router);
        router->start();
        if (prepare) {
            prepare(app);
        }
        window.resize(1000, 900);
    }

    // The window is the screen's parent and deletes it, so callers must not. Changes to the user
    // have to be made before this call, because it stores the session and builds the page.
    ProfileScreen *open(const FakeUser &user, const QString &title = "Account")
    {
        app.storeSession(user);
        app.authState();
        auto *screen = new ProfileScreen(*app.container, title, &window);
        // The window has no layout to size its child, so the screen is given the window's size by
        // hand.
        screen->resize(window.size());
        window.show();
        waitForDevices(screen);
        return screen;
    }
    // The waiting macro contains a plain return on failure, which compiles only in a function
    // returning void. That is why the wait is not written inside open(), which returns a pointer.
    static void waitForDevices(ProfileScreen *screen)
    {
        QTRY_VERIFY_WITH_TIMEOUT(screen->devices()->shownState() != AsyncViewState::loading, 10000);
    }

    // Labels at every depth are included, hidden ones too. Empty texts are dropped, and repeated
    // texts stay in the list, so the tests can count them.
    QStringList labels(QWidget *root)
    {
        QStringList texts;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (!styledTextOf(label).isEmpty()) {
                texts << styledTextOf(label);
            }
        }
        return texts;
    }

    // Members are destroyed in reverse order. The window, with the screen inside it, goes first,
    // while the router and the container it was built on still exist.
    TestApp app;
    std::shared_ptr<Router> router;
    QWidget window;
};

// The label must match exactly. The result is null if no button below the root has it.
AppButton *buttonLabelled(QWidget *root, const QString &label)
{
    for (AppButton *button : root->findChildren<AppButton *>()) {
        if (button->label() == label) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

class ProfileScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheUserAndTheDevicesAgainstTheLimit()
    {
        // The phone's session is the student's first device and the one stored by open() the
        // second. With the limit of two this gives the "2 / 2" checked below.
        Fixture f([](TestApp &app) {
            const IssuedSession phone = app.service.issueSession(app.student().id, "7f3c2a10-5b8e-4d21-9c44-0e6a1b2c3d4e");
            app.service.device(phone.deviceId)->platform = "ANDROID";
        });
        ProfileScreen *screen = f.open(f.app.student());
        QCOMPARE(screen->devices()->shownState(), AsyncViewState::data);
        const QStringList header = f.labels(screen->accountHeader());
        QVERIFY(header.contains("Amara Okafor"));
        QVERIFY(header.contains("student@halvora.example"));
        QCOMPARE(screen->groupTitles(), QStringList({"Security", "Session"}));
        QCOMPARE(styledTextOf(screen->deviceCountLabel()), "2 / 2");
        QVERIFY(styledTextOf(screen->deviceLimitLabel()).startsWith("Up to 2 devices can be registered"));
        // Only the device rows are read, so texts elsewhere on the page do not affect the counts.
        // "Android" appears twice, as the nameless phone's title and as its platform.
        const QStringList rows = f.labels(screen->devices()->dataView());
        // The phone reported no name: its platform label stands in for it.
        QCOMPARE(rows.count("Android"), 2);
        // Only the device of the session that opened the page is marked, not the phone.
        QCOMPARE(rows.count("Current"), 1);
        QVERIFY(rows.contains("Desktop"));
        QVERIFY(!hasAdministratorMenu(screen->appBar()));
        QVERIFY(qobject_cast<StudentPageAppBar *>(screen->appBar()));
    }

    // Administrators see "Email templates", holders of "audit.read" the "Audit log"; an
    // administrator's page has the administrators' account menu and no bell.
    void administrationLinks_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("audit");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("opens"); // the first link's location
        // An empty location means there is no administration link to click. Role and permission
        // vary separately, and either one is enough to add the "Communication" group.
        QTest::newRow("student") << false << false << QStringList{"Security", "Session"} << "";
        QTest::newRow("student with audit.read")
            << false << true << QStringList{"Security", "Session", "Communication"} << "/admin/audit";
        QTest::newRow("administrator without audit.read")
            << true << false << QStringList{"Security", "Session", "Communication"} << "/admin/email-templates";
    }
    void administrationLinks()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, audit);
        QFETCH(QStringList, groups);
        QFETCH(QString, opens);
        Fixture f;
        // This is a reference to the app's own student record. The role list is replaced and the
        // permission is added to those already there, both before the page opens.
        FakeUser &user = f.app.student();
        if (administrator) {
            user.roles = {"Administrator"};
        }
        if (audit) {
            user.permissions << "audit.read";
        }
        ProfileScreen *screen = f.open(user, administrator ? "Settings" : "Account");
        QCOMPARE(screen->groupTitles(), groups);
        // row() gives null for a link the page does not have, so its presence is compared with the
        // flag. For the student with "audit.read" the first check expects null and the second a
        // row.
        QCOMPARE(screen->row("Email templates") != nullptr, administrator);
        QCOMPARE(screen->row("Audit log") != nullptr, audit);
        QCOMPARE(hasAdministratorMenu(screen->appBar()), administrator);
        QCOMPARE(qobject_cast<StudentPageAppBar *>(screen->appBar()) != nullptr, !administrator);
        if (!opens.isEmpty()) {
            QTest::mouseClick(screen->row(administrator ? "Email templates" : "Audit log"), Qt::LeftButton);
            QCOMPARE(f.router->currentLocation().toString(), opens);
        }
        // The screen is a child of the window and not of the router, so it can still be clicked
        // after the first link has changed the location.
        QTest::mouseClick(screen->row("Change password"), Qt::LeftButton);
        QCOMPARE(f.router->currentLocation().toString(), "/change-password");
    }

    void deviceLimitOfOneAndEmptyFirstName()
    {
        Fixture f;
        // The student's only device fills this limit, giving "1 / 1" and the singular "device" in
        // the sentence.
        f.app.student().maxDevices = 1;
        f.app.student().firstName = "";
        ProfileScreen *screen = f.open(f.app.student());
        QCOMPARE(styledTextOf(screen->deviceCountLabel()), "1 / 1");
        QVERIFY(styledTextOf(screen->deviceLimitLabel()).startsWith("Up to 1 device can be registered"));
        auto *bar = qobject_cast<StudentPageAppBar *>(screen->appBar());
        // Only the first name was emptied. The avatar shows the question mark and does not fall
        // back to the last name.
        QCOMPARE(bar->accountAction()->button()->avatar()->letter(), "?");
    }

    // The page column starts exactly at the page padding: the header sits at its top-left corner
    // and the account card spans the column (at most 840 px wide).
    void columnStartsAtThePagePadding()
    {
        Fixture f;
        // The size is set before open(), which copies it to the screen. If the content is 1280 px
        // wide, the side paddings must total at least 440 px to keep the column within 840.
        f.window.resize(1280, 800);
        ProfileScreen *screen = f.open(f.app.student());
        auto *scroll = screen->findChild<ContentScrollArea *>();
        QVERIFY(scroll);
        // The content has no useful width until the layout has run, and the padding and column
        // below are measured from it.
        QTRY_VERIFY(scroll->widget()->width() > 0);
        const QMargins padding = scroll->currentPadding();
        QVERIFY(padding.left() > 0);
        auto *header = screen->findChild<AppPageHeader *>();
        // The header's corner is translated into the content widget's coordinates, so containers
        // in between do not matter.
        QCOMPARE(header->mapTo(scroll->widget(), QPoint(0, 0)), QPoint(padding.left(), padding.top()));
        const int column = scroll->widget()->width() - padding.left() - padding.right();
        QVERIFY(column <= 840);
        QCOMPARE(screen->accountHeader()->width(), column);
    }

    // A failed device read shows the error in the devices section only; "Retry" reads again.
    void failedDeviceReadRetries()
    {
        // The scripted failure answers only the first read. The retry reaches the fake service's
        // own route, which returns the student's single device, hence "1 / 2" at the end.
        Fixture f([](TestApp &app) {
            app.service.script("GET", "/devices/me", FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        });
        ProfileScreen *screen = f.open(f.app.student());
        QCOMPARE(screen->devices()->shownState(), AsyncViewState::error);
        // isVisible() is true only if every ancestor is shown too, so this proves that the error
        // did not replace the rest of the page.
        QVERIFY(screen->row("Log out")->isVisible());
        QTest::mouseClick(screen->devices()->errorView()->retryButton(), Qt::LeftButton);
        // The retry shows that it loads; the error does not stay on screen meanwhile.
        QCOMPARE(screen->devices()->shownState(), AsyncViewState::loading);
        QVERIFY(screen->devices()->loadingView()->isVisible());
        QTRY_COMPARE(screen->devices()->shownState(), AsyncViewState::data);
        QCOMPARE(styledTextOf(screen->deviceCountLabel()), "1 / 2");
    }

    // "Log out": cancelling keeps the session; confirming ends it.
    void logOutAsksFirst()
    {
        Fixture f;
        ProfileScreen *screen = f.open(f.app.student());
        QTest::mouseClick(screen->row("Log out"), Qt::LeftButton);
        // The question comes once the stores have said whether they hold work not yet sent.
        AppModalRoute *route = nullptr;
        // The assignment inside the condition is repeated at each poll, so the pointer holds the
        // dialog as soon as one exists. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((route = f.window.findChild<AppModalRoute *>()));
        QVERIFY(f.labels(route).contains("Log out?"));
        QTest::mouseClick(buttonLabelled(route, "Cancel"), Qt::LeftButton);
        // The first dialog must be gone before "Log out" is clicked again. Otherwise the next
        // search could find the old dialog while it is closing.
        QTRY_VERIFY(!f.window.findChild<AppModalRoute *>());
        QCOMPARE(f.app.authState().status, auth::AuthStatus::authenticated);

        QTest::mouseClick(screen->row("Log out"), Qt::LeftButton);
        QTRY_VERIFY((route = f.window.findChild<AppModalRoute *>()));
        QTest::mouseClick(buttonLabelled(route, "Log out"), Qt::LeftButton);
        // Signing out finishes after the click has returned, so the state is polled.
        QTRY_COMPARE(f.app.authState().status, auth::AuthStatus::unauthenticated);
    }

    void avatarMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("location");
        // The two entries act in different ways. "Account" selects tab 4 and leaves the location
        // at "/home", while "Change password" changes the location and leaves the tab at 0.
        QTest::newRow("Account") << "Account" << 4 << "/home";
        QTest::newRow("Change password") << "Change password" << 0 << "/change-password";
    }
    void avatarMenu()
    {
        QFETCH(QString, entry);
        QFETCH(int, tab);
        QFETCH(QString, location);
        Fixture f;
        f.app.storeSession(f.app.student());
        f.app.authState();
        // The bar lives on the stack and has the window as its parent. It is declared after the
        // fixture, so it is destroyed first and removes itself from the window, which then does
        // not delete it again.
        StudentPageAppBar bar(*f.app.container, {}, &f.window);
        f.window.show();
        AppAccountMenuButton *button = bar.accountAction()->button();
        QCOMPARE(button->objectName(), "student-account-avatar");
        button->openMenu();
        AppAccountMenuAction *chosen = nullptr;
        for (auto *action : button->menu()->findChildren<AppAccountMenuAction *>()) {
            if (action->label() == entry) {
                chosen = action;
            }
        }
        // Stops the test if no entry has the label, before the null pointer reaches the click.
        QVERIFY(chosen);
        QTest::mouseClick(chosen, Qt::LeftButton);
        // The table holds the tab as an int, so it is converted for the comparison. Both results
        // are polled, as they may arrive after the click.
        QTRY_COMPARE(f.app.container->read(shell::studentShellTabProvider), shell::StudentTab(tab));
        QTRY_COMPARE(f.router->currentLocation().toString(), location);
    }
};

// Real widgets need a full QApplication, which this macro creates.
QTEST_MAIN(ProfileScreenTest)
#include "tst_profile_screen.moc"
