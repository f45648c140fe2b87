#pragma once

// The signed-in frame of the app, the view of "/home": the administrator shell for an
// administrator, the student shell for everyone else.

#include "features/shell/presentation/role_shell.h"

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace vardek::auth {
struct AuthenticatedUser;
}

namespace vardek::shell {

// Five tabs: "Home", "Explore", "My learning", "Alerts" (with the unread count) and "Account".
// Coming back to "Alerts" refreshes the notification list.
class StudentShell : public RoleShell {
    Q_OBJECT
public:
    explicit StudentShell(state::Container &container, QWidget *parent = nullptr);

    int unreadCount() const { return unreadCount_; }

protected:
    QWidget *buildPage(int tab) override;
    QList<AppSideRailDestination> railDestinations() const override;
    QList<AppBottomNavDestination> barDestinations() const override;
    int phoneSelectedIndex() const override;
    void onRailSelected(int index) override;
    void onBarSelected(int index) override;

private:
    void select(int tab);

    int unreadCount_ = 0;
};

// Nine tabs in the rail (the last five in a second group from "Devices") with the signed-in
// administrator at its foot; in the bottom bar four of them and "More", which opens the
// "Workspace" sheet with the others and, for users who may read it, the audit log page.
class AdministratorShell : public RoleShell {
    Q_OBJECT
public:
    explicit AdministratorShell(state::Container &container, QWidget *parent = nullptr);

protected:
    QWidget *buildPage(int tab) override;
    QList<AppSideRailDestination> railDestinations() const override;
    QList<AppBottomNavDestination> barDestinations() const override;
    int phoneSelectedIndex() const override;
    void onRailSelected(int index) override;
    void onBarSelected(int index) override;
    QWidget *buildRailFooter() override;
    QSet<int> railGroupStarts() const override;

private:
    class RailSessionFooter;

    void onDestinationSelected(int tab);
    QCoro::Task<> openMoreSheet();
};

// AdministratorShell for an administrator, StudentShell otherwise (also for no user).
QWidget *shellForUser(const auth::AuthenticatedUser *user, state::Container &container, QWidget *parent = nullptr);

class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(state::Container &container, QWidget *parent = nullptr);

    // The shell shown now.
    QWidget *shell() const { return shell_; }

private:
    void showShellFor(const auth::AuthenticatedUser *user);

    state::Container &container_;
    QVBoxLayout *layout_;
    QWidget *shell_ = nullptr;
    bool showsAdministrator_ = false;
};

} // namespace vardek::shell
