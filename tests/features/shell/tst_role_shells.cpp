// The role shells, driven as real widgets: rail or bottom bar by width, tabs built on first visit
// and kept across a resize, the "Alerts" badge and refresh rule, the administrators' bar and
// "Workspace" sheet, and the identity under the administrators' rail.

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/widgets/navigation/bottom_nav.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/menus/sheet_menu.h"
#include "core/widgets/navigation/side_rail.h"
#include "features/auth/application/auth_controller.h"
#include "features/shell/application/shell_alerts.h"
#include "features/shell/application/shell_tab_providers.h"
#include "features/shell/presentation/app_shell.h"
#include "support/test_app.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace vardek;
using namespace vardek::shell;
using namespace vardek::test;

namespace {

// Builds the student and administrator shells at chosen widths, taps their bar, rail and sheet,
// and compares the page, the tab and the markers shown. The selected tab lives in a container
// provider, not in the widgets, so it outlasts the change between bar and rail, and tests can set
// it as another screen would. Each test makes its TestApp before the shell, so the shell is
// destroyed first. Overrides, users and sessions are prepared before the shell is built; showAt()
// then gives it the width that decides between bar and rail.
const state::StateProvider<int> unreadForTest{[](state::Ref &) { return 0; }, {.name = "unreadForTest"}};

// Sizes the widget before showing it, so that the first layout already has the tested width, and
// waits until the window is exposed.
void showAt(QWidget &widget, int width)
{
    widget.resize(width, 700);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

// Events are run so that the navigation has been switched before the caller reads rail() or
// bottomNav().
void resizeTo(QWidget &widget, int width)
{
    widget.resize(width, 700);
    QCoreApplication::processEvents();
}

// Works below 900 pixels, where the shell has a bar; the check stops the helper before a null bar
// is used. The index counts bar items, which for administrators differ from the rail's: bar item 2
// is Users, rail item 2 the question library.
void tapBar(RoleShell &shell, int index)
{
    QVERIFY(shell.bottomNav());
    QTest::mouseClick(shell.bottomNav()->items().at(index), Qt::LeftButton);
}

void tapRail(RoleShell &shell, int index)
{
    QVERIFY(shell.rail());
    QTest::mouseClick(shell.rail()->items().at(index), Qt::LeftButton);
}

// What the current tab shows: a placeholder's text, or the class of a real screen.
QString pageText(RoleShell &shell)
{
    QWidget *page = shell.pages()->currentWidget();
    if (auto *label = qobject_cast<QLabel *>(page)) {
        return label->text();
    }
    // The meta-object gives the class name with its namespaces, so the expected texts are fully
    // qualified.
    return page ? QString::fromLatin1(page->metaObject()->className()) : QString();
}

// Looks for the sheet among the top-level windows, because it is a window of its own. Sheets that
// are hidden or already closing are passed over, so null can mean dismissed even before the window
// is gone.
AppSheetMenu *openSheet()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *route = qobject_cast<AppModalRoute *>(top);
        if (route && route->isVisible() && !route->isClosing()) {
            if (auto *menu = route->findChild<AppSheetMenu *>()) {
                return menu;
            }
        }
    }
    return nullptr;
}

// Signs the user in as an earlier run would have left it, and waits for the session.
void signIn(TestApp &app, const FakeUser &user)
{
    app.storeSession(user);
    // authState() settles the session, so a shell built next finds its user. Tests that change the
    // fake user's names or permissions do so before signing in.
    QVERIFY(app.authState().user.has_value());
}

} // namespace

class RoleShellsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appShellPicksTheShellOfTheUser_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("shell");
        QTest::newRow("student") << false << "StudentShell";
        QTest::newRow("administrator") << true << "AdministratorShell";
    }

    void appShellPicksTheShellOfTheUser()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, shell);
        TestApp app;
        signIn(app, administrator ? app.admin() : app.student());
        AppShell view(*app.container);
        QVERIFY(view.shell());
        QCOMPARE(view.shell()->objectName(), shell);
    }

    void railFromNineHundredPixels_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::newRow("student 899") << false << 899 << false;
        QTest::newRow("student 900") << false << 900 << true;
        QTest::newRow("administrator 899") << true << 899 << false;
        QTest::newRow("administrator 900") << true << 900 << true;
    }

    // The shells build without a session. Exactly one of rail() and bottomNav() is set and the
    // other is null, so code that uses either must know the width or check first.
    void railFromNineHundredPixels()
    {
        QFETCH(bool, administrator);
        QFETCH(int, width);
        QFETCH(bool, rail);
        TestApp app;
        std::unique_ptr<RoleShell> shell;
        if (administrator) {
            shell = std::make_unique<AdministratorShell>(*app.container);
        } else {
            shell = std::make_unique<StudentShell>(*app.container);
        }
        showAt(*shell, width);
        QCOMPARE(shell->showsRail(), rail);
        QCOMPARE(shell->rail() != nullptr, rail);
        QCOMPARE(shell->bottomNav() != nullptr, !rail);
        // Every tab has its place in the stack from the start, nine or five, but page() stays null
        // until the tab is visited; here tab 0 has been and tab 1 has not.
        QCOMPARE(shell->pages()->count(), administrator ? 9 : 5);
        QVERIFY(shell->page(0));
        QVERIFY(!shell->page(1)); // built on its first visit
    }

    // A resize replaces the bar by the rail, but not the pages. Tab 2, chosen at 700 pixels, stays
    // selected at 1200, where its label is the longer My learning.
    void theTabAndVisitedTabsSurviveAResize()
    {
        TestApp app;
        StudentShell shell(*app.container);
        showAt(shell, 700);
        tapBar(shell, 2);
        QCOMPARE(app.container->read(studentShellTabProvider), StudentTab::learning);
        QCOMPARE(pageText(shell), QStringLiteral("vardek::enrollments::MyCoursesScreen"));
        QCOMPARE(shell.bottomNav()->items().at(2)->destination().label, QStringLiteral("Learning"));

        resizeTo(shell, 1200);
        QVERIFY(shell.showsRail());
        QCOMPARE(shell.rail()->selectedIndex(), 2);
        QCOMPARE(shell.rail()->destinations().at(2).label, QStringLiteral("My learning"));
        QCOMPARE(pageText(shell), QStringLiteral("vardek::enrollments::MyCoursesScreen"));
        // Resizing visits nothing: the set holds the first tab and the tapped one, and tab 1 still
        // has no page.
        QCOMPARE(shell.navigation().visited(), (QSet<int>{0, 2}));
        QVERIFY(shell.page(0) && shell.page(2) && !shell.page(1));

        tapRail(shell, 4);
        resizeTo(shell, 899);
        QVERIFY(!shell.showsRail());
        QCOMPARE(shell.bottomNav()->selectedIndex(), 4);
        QCOMPARE(pageText(shell), QStringLiteral("vardek::profile::ProfileScreen"));
    }

    // A tab's press counter replays its bar icon, also when the tab is already selected.
    void barTapsCountPresses()
    {
        TestApp app;
        StudentShell shell(*app.container);
        showAt(shell, 700);
        tapBar(shell, 1);
        tapBar(shell, 1);
        QCOMPARE(shell.bottomNav()->destinations().at(1).playCount, 2);
        QCOMPARE(shell.bottomNav()->destinations().at(0).playCount, 0);
    }

    void alertsRefreshOnlyOnReturn_data()
    {
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("first visit") << QList<int>{3} << 0;
        QTest::newRow("first visit after other tabs") << QList<int>{1, 2, 3} << 0;
        QTest::newRow("tapped again while shown") << QList<int>{3, 3} << 0;
        QTest::newRow("return") << QList<int>{3, 0, 3} << 1;
        // The first 3 is the first visit, the next 3 a return, the 3 right after it a repeat, and
        // the 3 after 4 a second return: two refreshes.
        QTest::newRow("two returns, one repeat") << QList<int>{3, 1, 3, 3, 4, 3} << 2;
    }

    void alertsRefreshOnlyOnReturn()
    {
        QFETCH(QList<int>, taps);
        QFETCH(int, refreshes);
        TestApp app;
        auto count = std::make_shared<int>(0);
        // Replaces the refresh by a counter. The callbacks hold the shared pointer, so the counter
        // lives as long as one of them can be called.
        app.container->overrideWith(shellRefreshNotificationsProvider,
                                    [count](state::Ref &) { return std::function<void()>([count] { ++*count; }); });
        StudentShell shell(*app.container);
        showAt(shell, 700);
        for (int tab : taps) {
            tapBar(shell, tab);
        }
        QCOMPARE(*count, refreshes);
    }

    // Another screen switching to "Alerts" after its first visit refreshes it too.
    void alertsRefreshWhenAnotherScreenReturns()
    {
        TestApp app;
        auto count = std::make_shared<int>(0);
        app.container->overrideWith(shellRefreshNotificationsProvider,
                                    [count](state::Ref &) { return std::function<void()>([count] { ++*count; }); });
        // Alerts is the tab before the shell exists, so building the shell is its first visit,
        // which counts no refresh.
        state::setState(*app.container, studentShellTabProvider, StudentTab::alerts);
        StudentShell shell(*app.container);
        showAt(shell, 1000);
        QCOMPARE(shell.rail()->selectedIndex(), 3);
        state::setState(*app.container, studentShellTabProvider, StudentTab::home);
        QCOMPARE(*count, 0);
        state::setState(*app.container, studentShellTabProvider, StudentTab::alerts);
        QCOMPARE(*count, 1);
    }

    void alertsBadgeInRailAndBar_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("rail") << 1000;
        QTest::newRow("bar") << 700;
    }

    void alertsBadgeInRailAndBar()
    {
        QFETCH(int, width);
        TestApp app;
        // Watching unreadForTest gives the shell a count that the test can change while the shell
        // is shown.
        app.container->overrideWith(shellUnreadCountProvider, [](state::Ref &ref) { return ref.watch(unreadForTest); });
        state::setState(*app.container, unreadForTest, 3);
        StudentShell shell(*app.container);
        showAt(shell, width);
        const auto badges = [&shell] {
            QList<int> counts;
            if (shell.rail()) {
                for (const auto &destination : shell.rail()->destinations()) {
                    counts.append(destination.badgeCount);
                }
            } else {
                for (const auto &destination : shell.bottomNav()->destinations()) {
                    counts.append(destination.badgeCount);
                }
            }
            return counts;
        };
        QCOMPARE(badges(), (QList<int>{0, 0, 0, 3, 0}));
        // The badge belongs to index 3, Alerts; with the count at 0 it goes away in the shell
        // already shown, with no resize or tap to prompt it.
        state::setState(*app.container, unreadForTest, 0);
        QCOMPARE(badges(), (QList<int>{0, 0, 0, 0, 0}));
    }

    void administratorRail()
    {
        TestApp app;
        signIn(app, app.admin());
        AdministratorShell shell(*app.container);
        showAt(shell, 1280);
        QStringList labels;
        for (const auto &destination : shell.rail()->destinations()) {
            labels.append(destination.label);
        }
        QCOMPARE(labels, (QStringList{"Overview", "Courses", "Question library", "Users", "Devices", "Categories",
                                      "Reports", "Audit log", "Settings"}));
        // The second group begins at index 4, Devices; the position must move along when
        // destinations are added before it.
        QCOMPARE(shell.rail()->groupStarts(), (QSet<int>{4}));
        tapRail(shell, 6);
        QCOMPARE(app.container->read(adminShellTabProvider), AdminTab::reports);
        QCOMPARE(pageText(shell), QStringLiteral("vardek::admin_reports::AdministratorReportsScreen"));
    }

    // The bar has five places for nine tabs, so a tab without its own place is shown under More.
    void devicesShowsMoreInTheBarAndDevicesInTheRail()
    {
        TestApp app;
        signIn(app, app.admin());
        state::setState(*app.container, adminShellTabProvider, AdminTab::devices);
        AdministratorShell shell(*app.container);
        showAt(shell, 700);
        QStringList labels;
        for (const auto &destination : shell.bottomNav()->destinations()) {
            labels.append(destination.label);
        }
        QCOMPARE(labels, (QStringList{"Overview", "Courses", "Users", "Settings", "More"}));
        QCOMPARE(shell.bottomNav()->selectedIndex(), 4);
        // More has a play count of 1 without a press here, because Devices is already shown;
        // tapping Users takes it back to 0.
        QCOMPARE(shell.bottomNav()->destinations().at(4).playCount, 1);
        QCOMPARE(pageText(shell), QStringLiteral("vardek::admin_devices::AdministratorDevicesScreen"));

        tapBar(shell, 2);
        QCOMPARE(shell.bottomNav()->selectedIndex(), 2);
        QCOMPARE(shell.bottomNav()->destinations().at(4).playCount, 0);
        QCOMPARE(app.container->read(adminShellTabProvider), AdminTab::users);

        state::setState(*app.container, adminShellTabProvider, AdminTab::devices);
        resizeTo(shell, 900);
        QCOMPARE(shell.rail()->selectedIndex(), 4);
    }

    // The sheet lists the tabs that have no place in the bar. The audit log comes last and needs
    // its permission, so the other rows keep their positions for both users.
    void workspaceSheet_data()
    {
        QTest::addColumn<bool>("canReadAudit");
        QTest::addColumn<QStringList>("rows");
        const QStringList four{"Question library", "Devices", "Categories", "Reports"};
        QTest::newRow("without audit.read") << false << four;
        QTest::newRow("with audit.read") << true << (four + QStringList{"Audit log"});
    }

    void workspaceSheet()
    {
        QFETCH(bool, canReadAudit);
        QFETCH(QStringList, rows);
        TestApp app;
        if (!canReadAudit) {
            // The permission is removed before signing in, so the session is built from the
            // reduced list.
            app.admin().permissions.removeAll(QStringLiteral("audit.read"));
        }
        signIn(app, app.admin());
        AdministratorShell shell(*app.container);
        showAt(shell, 700);

        tapBar(shell, 4);
        QTRY_VERIFY(openSheet());
        AppSheetMenu *menu = openSheet();
        // The title is rich text, so the word is looked for between tags.
        QVERIFY(menu->titleLabel()->text().contains(QStringLiteral(">Workspace<")));
        QStringList titles;
        for (AppSheetMenuRow *row : menu->rows()) {
            titles.append(row->item().title);
            QVERIFY(row->item().subtitle.isEmpty());
            QVERIFY(!row->item().icon.isNull());
        }
        QCOMPARE(titles, rows);

        // "Categories" becomes the shell's tab; "More" stays selected in the bar.
        QTest::mouseClick(menu->rows().at(2), Qt::LeftButton);
        QTRY_COMPARE(app.container->read(adminShellTabProvider), AdminTab::categories);
        QCOMPARE(shell.bottomNav()->selectedIndex(), 4);
        QCOMPARE(pageText(shell), QStringLiteral("vardek::admin_categories::AdministratorCategoriesScreen"));
        QTRY_VERIFY(!openSheet());
    }

    void auditRowOpensTheAuditPageOverTheShell()
    {
        TestApp app;
        signIn(app, app.admin());
        QList<RouteDefinition> table;
        for (const QString &path : {routes::home, routes::adminAudit}) {
            RouteDefinition route;
            route.path = path;
            route.build = [](const RouteMatch &) -> QWidget * { return new QLabel; };
            table.append(route);
        }
        auto router = std::make_shared<Router>(table,
                                               routes::home,
                                               [](const RouteLocation &) { return std::optional<QString>(); });
        router->start();
        app.container->overrideWithValue(routerProvider, router);
        AdministratorShell shell(*app.container);
        showAt(shell, 700);

        tapBar(shell, 4);
        QTRY_VERIFY(openSheet());
        QTest::mouseClick(openSheet()->rows().at(4), Qt::LeftButton);
        QTRY_COMPARE(router->currentLocation().path, routes::adminAudit);
        QCOMPARE(router->pages().size(), 2); // pushed above "/home"
        // The audit log is a route here, not a tab change: the page lies above the shell's route
        // and the tab stays at Overview, ready for the way back.
        QCOMPARE(app.container->read(adminShellTabProvider), AdminTab::overview);
    }

    void dismissedSheetChangesNothing()
    {
        TestApp app;
        signIn(app, app.admin());
        AdministratorShell shell(*app.container);
        showAt(shell, 700);
        tapBar(shell, 4);
        QTRY_VERIFY(openSheet());
        // The key goes to the modal route around the menu, found from the menu itself, since
        // Escape is handled there and not by the shell.
        QTest::keyClick(AppModalRoute::of(openSheet()), Qt::Key_Escape);
        QTRY_VERIFY(!openSheet());
        QCOMPARE(app.container->read(adminShellTabProvider), AdminTab::overview);
        // More acts as a button here: without a chosen row, the selection in the bar stays on
        // Overview.
        QCOMPARE(shell.bottomNav()->selectedIndex(), 0);
    }

    void railFooterShowsTheAdministrator_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initial");
        QTest::newRow("first name") << "Jonas" << "admin@halvora.example" << "J";
        // The initial comes from the first name, then the email, then a question mark. The last
        // name is passed over, and the letter keeps its case: an email starting with a small a
        // gives a small a.
        QTest::newRow("no first name") << "" << "admin@halvora.example" << "a";
        QTest::newRow("neither") << "" << "" << "?";
    }

    void railFooterShowsTheAdministrator()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, email);
        QFETCH(QString, initial);
        TestApp app;
        app.admin().firstName = firstName;
        app.admin().email = email;
        signIn(app, app.admin());
        AdministratorShell shell(*app.container);
        showAt(shell, 1280);
        auto *footer = shell.rail()->footer()->findChild<AppRailIdentityFooter *>();
        QVERIFY(footer);
        // With an empty first name the expected text begins with the blank before the last name,
        // as the parts are joined unchanged.
        QCOMPARE(footer->name(), firstName + " Lindqvist");
        QCOMPARE(footer->subtitle(), email);
        QCOMPARE(qobject_cast<AppUserAvatar *>(footer->avatar())->label(), initial);
    }

    // The footer widget exists without a user but holds no identity, so code that looks for the
    // identity must allow for null.
    void railFooterIsEmptyWithoutASession()
    {
        TestApp app;
        AdministratorShell shell(*app.container);
        showAt(shell, 1280);
        QVERIFY(shell.rail()->footer());
        QVERIFY(!shell.rail()->footer()->findChild<AppRailIdentityFooter *>());
    }
};

QTEST_MAIN(RoleShellsTest)
#include "tst_role_shells.moc"
