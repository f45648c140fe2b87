/*
 * Chooses the frame for the session's user and keeps its selected tab, rail and bottom bar in
 * step. AppShell watches the session and swaps the shell only when the kind of user changes.
 * Inside a shell, a press is recorded in the navigation state, then the tab is written to that
 * role's tab provider; the binding made in the constructor selects it. Other code can therefore
 * change tabs by setting the provider alone. The rail and bar lists are derived afresh from the
 * tables and the navigation state at each call.
 */
#include "features/shell/presentation/app_shell.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/menus/sheet_menu.h"
#include "core/widgets/navigation/nav_icon.h"
#include "core/widgets/navigation/side_rail.h"
#include "features/auth/application/auth_controller.h"
#include "features/shell/application/shell_alerts.h"
#include "features/shell/application/shell_tab_providers.h"
#include "features/shell/presentation/shell_pages.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::shell {

namespace {

constexpr int kStudentTabs = studentTabCount;
constexpr int kAdminTabs = adminTabCount;

struct StudentTabEntry {
    RailIconKind kind;
    const char *railLabel;
    const char *barLabel;
};

// Rows are found by tab number, the value of StudentTab, so their order must stay that of the
// enum. The bar has its own labels: "My learning" in the rail is "Learning" there.
constexpr StudentTabEntry kStudentTabTable[kStudentTabs] = {
    {RailIconKind::home, QT_TRANSLATE_NOOP("Shell", "Home"), QT_TRANSLATE_NOOP("Shell", "Home")},
    {RailIconKind::explore, QT_TRANSLATE_NOOP("Shell", "Explore"), QT_TRANSLATE_NOOP("Shell", "Explore")},
    {RailIconKind::play, QT_TRANSLATE_NOOP("Shell", "My learning"), QT_TRANSLATE_NOOP("Shell", "Learning")},
    {RailIconKind::bell, QT_TRANSLATE_NOOP("Shell", "Alerts"), QT_TRANSLATE_NOOP("Shell", "Alerts")},
    {RailIconKind::person, QT_TRANSLATE_NOOP("Shell", "Account"), QT_TRANSLATE_NOOP("Shell", "Account")},
};

struct AdminTabEntry {
    RailIconKind kind;
    const char *label;
};

// Indexed by the value of AdminTab, from "Overview" at 0 to "Settings" at 8. Moving a row also
// affects the numbers used in workspaceIcon and railGroupStarts.
constexpr AdminTabEntry kAdminTabTable[kAdminTabs] = {
    {RailIconKind::dashboard, QT_TRANSLATE_NOOP("Shell", "Overview")},
    {RailIconKind::book, QT_TRANSLATE_NOOP("Shell", "Courses")},
    {RailIconKind::quiz, QT_TRANSLATE_NOOP("Shell", "Question library")},
    {RailIconKind::people, QT_TRANSLATE_NOOP("Shell", "Users")},
    {RailIconKind::devices, QT_TRANSLATE_NOOP("Shell", "Devices")},
    {RailIconKind::shapes, QT_TRANSLATE_NOOP("Shell", "Categories")},
    {RailIconKind::chart, QT_TRANSLATE_NOOP("Shell", "Reports")},
    {RailIconKind::audit, QT_TRANSLATE_NOOP("Shell", "Audit log")},
    {RailIconKind::settings, QT_TRANSLATE_NOOP("Shell", "Settings")},
};

// QT_TRANSLATE_NOOP in the tables only marks the texts for extraction; the lookup happens here, at
// each call. The context must be "Shell" in both places or the translation is not found.
QString shellText(const char *text)
{
    return QCoreApplication::translate("Shell", text);
}

// The outlined navigation icon of a "Workspace" row (the sheet tints it).
QIcon workspaceIcon(int value)
{
    RailIconKind kind = RailIconKind::audit;
    // The values are indices of kAdminTabTable, and the kinds repeat its rows: 2 is "Question
    // library", 4 "Devices", 5 "Categories", 6 "Reports". Any other value keeps the audit icon.
    switch (value) {
    case 2:
        kind = RailIconKind::quiz;
        break;
    case 4:
        kind = RailIconKind::devices;
        break;
    case 5:
        kind = RailIconKind::shapes;
        break;
    case 6:
        kind = RailIconKind::chart;
        break;
    default:
        break;
    }
    constexpr int size = 40;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRailPieceIcon(painter, QPointF(0, 0), size, kind, 0.0, Qt::black, false);
    // Ends the painting before the pixmap is handed to the icon, which shares its data.
    painter.end();
    return QIcon(pixmap);
}

// The result points into the given session value and must not be used after that value is gone.
// Null covers both a session without a value and a state without a user.
const auth::AuthenticatedUser *sessionUser(const state::AsyncValue<auth::AuthState> &session)
{
    const auth::AuthState *state = session.valueOrNull();
    return state && state->user ? &*state->user : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// StudentShell

StudentShell::StudentShell(state::Container &container, QWidget *parent) : RoleShell(container, kStudentTabs, parent)
{
    setObjectName(QStringLiteral("StudentShell"));
    state::bind(this, container_, shellUnreadCountProvider, [this](int count) {
        unreadCount_ = count;
        refresh();
    });
    // Selection also arrives here from outside the rail and the bar, for example when the account
    // menu sets the provider to StudentTab::account.
    state::bind(this, container_, studentShellTabProvider, [this](StudentTab selected) {
        const int tab = int(selected);
        // Coming back to "Alerts" refreshes its list; the first visit loads it anyway.
        if (navigation_.select(tab) && tab == studentAlertsTab) {
            container_.read(shellRefreshNotificationsProvider)();
        }
        refresh();
    });
    // Called from this constructor, where virtual calls already reach the overrides of
    // StudentShell; during the RoleShell constructor they would not.
    start();
}

QWidget *StudentShell::buildPage(int tab)
{
    return container_.read(shellPagesProvider)->student(StudentTab(tab), container_);
}

// Only the "Alerts" row carries a number: with seven unread notifications it gets 7 and the other
// rows 0.
QList<AppSideRailDestination> StudentShell::railDestinations() const
{
    QList<AppSideRailDestination> destinations;
    for (int tab = 0; tab < kStudentTabs; ++tab) {
        destinations.append({kStudentTabTable[tab].kind, shellText(kStudentTabTable[tab].railLabel),
                             tab == studentAlertsTab ? unreadCount_ : 0});
    }
    return destinations;
}

QList<AppBottomNavDestination> StudentShell::barDestinations() const
{
    QList<AppBottomNavDestination> destinations;
    for (int tab = 0; tab < kStudentTabs; ++tab) {
        destinations.append({kStudentTabTable[tab].kind, shellText(kStudentTabTable[tab].barLabel),
                             tab == studentAlertsTab ? unreadCount_ : 0, navigation_.presses(tab)});
    }
    return destinations;
}

// The student's bar shows every tab in table order, so a bar index and a tab index are the same
// number. This is also why both selection handlers pass their index on unchanged.
int StudentShell::phoneSelectedIndex() const
{
    return navigation_.selected();
}

void StudentShell::onRailSelected(int index)
{
    select(index);
}

void StudentShell::onBarSelected(int index)
{
    select(index);
}

// The press is counted and shown before the provider is set, so pressing the tab that is already
// selected still registers, whether or not the provider reports a change.
void StudentShell::select(int tab)
{
    navigation_.press(tab);
    refresh();
    state::setState(container_, studentShellTabProvider, StudentTab(tab));
}

// ---------------------------------------------------------------------------------------------
// AdministratorShell

// The administrator's identity under the rail: nothing while nobody is signed in.
class AdministratorShell::RailSessionFooter : public QWidget {
public:
    explicit RailSessionFooter(state::Container &container, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        state::bind(this, container, auth::authControllerProvider, [this](const state::AsyncValue<auth::AuthState> &session) {
            showUser(sessionUser(session));
        });
    }

private:
    // Replaces the whole identity widget, since its texts are given at construction. Without a
    // user the old one is removed and nothing takes its place.
    void showUser(const auth::AuthenticatedUser *user)
    {
        delete identity_;
        identity_ = nullptr;
        if (user) {
            identity_ = new AppRailIdentityFooter(user->fullName(), user->email,
                                                  AppRailIdentityFooter::avatarLabelFor(user->firstName, user->email));
            layout()->addWidget(identity_);
        }
    }

    // Becomes null by itself if the widget is destroyed elsewhere, and the delete in showUser then
    // does nothing.
    QPointer<AppRailIdentityFooter> identity_;
};

AdministratorShell::AdministratorShell(state::Container &container, QWidget *parent)
    : RoleShell(container, kAdminTabs, parent)
{
    setObjectName(QStringLiteral("AdministratorShell"));
    // The account menu's "Settings" entry comes through this binding too, as it only sets the
    // provider.
    state::bind(this, container_, adminShellTabProvider, [this](AdminTab tab) {
        navigation_.select(int(tab));
        refresh();
    });
    start();
}

QWidget *AdministratorShell::buildPage(int tab)
{
    return container_.read(shellPagesProvider)->admin(AdminTab(tab), container_);
}

QList<AppSideRailDestination> AdministratorShell::railDestinations() const
{
    QList<AppSideRailDestination> destinations;
    for (const AdminTabEntry &tab : kAdminTabTable) {
        destinations.append({tab.kind, shellText(tab.label), 0});
    }
    return destinations;
}

// The bar holds a selection of the tabs, so each position is first translated by adminBarTab.
// Every index below adminBarMoreIndex must have a tab there, because the result is dereferenced
// without a test.
QList<AppBottomNavDestination> AdministratorShell::barDestinations() const
{
    QList<AppBottomNavDestination> destinations;
    for (int index = 0; index < adminBarMoreIndex; ++index) {
        const int tab = *adminBarTab(index);
        destinations.append(
            {kAdminTabTable[tab].kind, shellText(kAdminTabTable[tab].label), 0, navigation_.presses(tab)});
    }
    // "More" is not a tab and has no press count of its own. It gets 1 while the selected tab maps
    // to its position and 0 otherwise.
    const bool moreSelected = phoneSelectedIndex() == adminBarMoreIndex;
    destinations.append({RailIconKind::more, shellText(QT_TRANSLATE_NOOP("Shell", "More")), 0, moreSelected ? 1 : 0});
    return destinations;
}

int AdministratorShell::phoneSelectedIndex() const
{
    return adminBarIndexOf(navigation_.selected());
}

// The rail lists the whole table in order, so its index is already the tab number; a bar index
// needs the translation made in onBarSelected.
void AdministratorShell::onRailSelected(int index)
{
    onDestinationSelected(index);
}

void AdministratorShell::onBarSelected(int index)
{
    // A position without a tab is "More": it opens the sheet and leaves the selected tab as it is
    // until something is chosen there.
    if (const std::optional<int> tab = adminBarTab(index)) {
        onDestinationSelected(*tab);
    } else {
        openMoreSheet();
    }
}

// The footer binds to the session itself, so it follows a change of user without the rail being
// built again.
QWidget *AdministratorShell::buildRailFooter()
{
    return new RailSessionFooter(container_);
}

QSet<int> AdministratorShell::railGroupStarts() const
{
    // Index 4 is "Devices": the first group is tabs 0 to 3, the second tabs 4 to 8.
    return {4};
}

// The common path for the rail, the bar and the "Workspace" sheet. The visit and the press are
// recorded before the provider is set, so they are already in place when its binding selects the
// tab.
void AdministratorShell::onDestinationSelected(int tab)
{
    navigation_.visit(tab);
    navigation_.press(tab);
    refresh();
    state::setState(container_, adminShellTabProvider, AdminTab(tab));
}

// Shows the sheet, suspends until it closes and then acts on the chosen value. Callers do not wait
// for it; the coroutine runs on after they return.
QCoro::Task<> AdministratorShell::openMoreSheet()
{
    const auth::AuthenticatedUser *user = sessionUser(container_.read(auth::authControllerProvider));
    // Whether the audit log is offered is decided when the sheet opens; with no user it is not.
    const QList<WorkspaceEntry> entries = workspaceEntries(user && user->canReadAudit());
    const AppModalBuilder builder = [entries](AppModalRoute &route) -> QWidget * {
        QList<AppSheetMenuItem> items;
        for (const WorkspaceEntry &entry : entries) {
            const int value = entry.value;
            // The value is captured as a copy because the loop variable changes with each entry.
            // The route is captured by reference, so the action may run only while the sheet's
            // route exists. Closing it with the value is what resumes the waiting coroutine.
            items.append(AppSheetMenuItem{entry.title, {}, workspaceIcon(value), [&route, value] {
                                              route.closeWith(value);
                                          }});
        }
        return new AppSheetMenu(shellText(QT_TRANSLATE_NOOP("Shell", "Workspace")), items);
    };
    // The shell can be destroyed while the sheet is open, for example when AppShell replaces it
    // for another kind of user. The guard is tested before any member is used; an empty choice
    // means the sheet closed without one.
    QPointer<AdministratorShell> guard(this);
    const std::optional<int> chosen = co_await showAppSheet<int>(this, builder);
    if (!guard || !chosen) {
        co_return;
    }
    // Tested first because the remaining values are used directly as tab numbers: 5, for example,
    // selects "Categories".
    if (*chosen == workspaceAuditValue) {
        // The audit log opens as a page above the shell, not as its tab.
        container_.read(routerProvider)->push(routes::adminAudit);
    } else {
        onDestinationSelected(*chosen);
    }
}

// ---------------------------------------------------------------------------------------------
// AppShell

QWidget *shellForUser(const auth::AuthenticatedUser *user, state::Container &container, QWidget *parent)
{
    if (user && user->isAdministrator()) {
        return new AdministratorShell(container, parent);
    }
    return new StudentShell(container, parent);
}

AppShell::AppShell(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container), layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("AppShell"));
    layout_->setContentsMargins(0, 0, 0, 0);
    state::bind(this, container_, auth::authControllerProvider,
                [this](const state::AsyncValue<auth::AuthState> &session) { showShellFor(sessionUser(session)); });
}

// The first call builds a shell even without a user, and that is a StudentShell. If an
// administrator then signs in, the kinds differ and it is replaced. When that session ends, the
// user is null and the administrator shell stays.
void AppShell::showShellFor(const auth::AuthenticatedUser *user)
{
    const bool administrator = user && user->isAdministrator();
    // The same kind of shell stays, with its tabs, across changes of the session state. A session
    // that ended builds no other shell in its place: the route leaves "/home" for the sign-in page.
    if (shell_ && (!user || administrator == showsAdministrator_)) {
        return;
    }
    // The old shell goes first, which also removes it from the layout, so two shells never stand
    // side by side. The flag must change together with the shell, as the next call compares
    // against it.
    delete shell_;
    shell_ = shellForUser(user, container_, this);
    showsAdministrator_ = administrator;
    layout_->addWidget(shell_);
}

} // namespace vardek::shell
