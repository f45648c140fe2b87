#pragma once

// StudentPageAppBar: the app bar of every student tab (no title, no back control): the page's own
// actions, the notification bell, then the student's account menu.

#include "core/widgets/pages/page_app_bar.h"

namespace vardek::state {
class Container;
}

namespace vardek::notifications {
class NotificationBellButton;
}

namespace vardek::shell {

class StudentAccountAction;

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

} // namespace vardek::shell
