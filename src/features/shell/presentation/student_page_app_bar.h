#pragma once

// StudentPageAppBar: the app bar of every student tab (no title, no back control): the page's own
// actions, the notification bell, then StudentAccountAction, the student's avatar menu.

#include "core/widgets/pages/page_app_bar.h"

namespace vardek::state {
class Container;
}

namespace vardek {
class AppAccountMenuButton;
}

namespace vardek::notifications {
class NotificationBellButton;
}

namespace vardek::profile {

// The avatar menu ("Account", "Change password", "Log out"); it takes no space while no user is
// known.
class StudentAccountAction : public QWidget {
    Q_OBJECT
public:
    // The entries of the menu, in this order.
    enum class MenuAction { account, changePassword, logout };

    explicit StudentAccountAction(state::Container &container, QWidget *parent = nullptr);

    // The avatar button, or null while no user is known.
    AppAccountMenuButton *button() const { return button_; }
    void onSelected(MenuAction action);

    QSize sizeHint() const override;

private:
    state::Container &container_;
    AppAccountMenuButton *button_ = nullptr;
};

class StudentPageAppBar : public AppPageAppBar {
    Q_OBJECT
public:
    // `extraActions` (owned) come before the bell.
    explicit StudentPageAppBar(state::Container &container, const QList<QWidget *> &extraActions = {},
                               QWidget *parent = nullptr);

    notifications::NotificationBellButton *bell() const { return bell_; }
    StudentAccountAction *accountAction() const { return account_; }

private:
    notifications::NotificationBellButton *bell_;
    StudentAccountAction *account_;
};

} // namespace vardek::profile
