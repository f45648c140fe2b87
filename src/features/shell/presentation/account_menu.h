#pragma once

// The account menu of the app bars, one for both roles: the signed-in user's avatar, which opens
// the menu of the role's entries (accountMenuEntries), and for administrators a search button
// before it that pushes "/search". It takes no space while no user is known.

#include <QList>
#include <QWidget>

class QToolButton;

namespace vardek::state {
class Container;
}

namespace vardek {
class AppAccountMenuButton;
}

namespace vardek::shell {

enum class AccountRole { student, administrator };

// What an entry of the menu does.
enum class AccountChoice {
    account,        // the student shell's "Account" tab
    settings,       // the administrator shell's "Settings" tab
    changePassword, // pushes "/change-password"
    logout,         // "Log out?", then signs out
};

struct AccountMenuEntry {
    AccountChoice choice;
    const char *icon;  // an account icon (account_actions.h)
    const char *label;
    bool destructive = false;
};

// The entries of a role's menu, in order; the menu puts a divider before the first and before the
// destructive one. Student: "Account", "Change password", "Log out". Administrator: "Settings",
// "Change password", "Log out".
QList<AccountMenuEntry> accountMenuEntries(AccountRole role);

class AccountMenu : public QWidget {
    Q_OBJECT
public:
    AccountMenu(state::Container &container, AccountRole role, QWidget *parent = nullptr);

    AccountRole role() const { return role_; }
    // The administrators' search button; null for students.
    QToolButton *searchButton() const { return search_; }
    // The avatar button, or null while no user is known.
    AppAccountMenuButton *button() const { return button_; }
    void onSelected(AccountChoice choice);

    QSize sizeHint() const override;

private:
    state::Container &container_;
    AccountRole role_;
    QToolButton *search_ = nullptr;
    AppAccountMenuButton *button_ = nullptr;
};

// The student's avatar menu at the right end of every student tab's app bar.
class StudentAccountAction final : public AccountMenu {
    Q_OBJECT
public:
    explicit StudentAccountAction(state::Container &container, QWidget *parent = nullptr);
};

} // namespace vardek::shell
