#pragma once

// What every administration page's app bar and paged list share: the "Load more" button, the
// search button that pushes "/search", and the administrator's account actions (the search
// button, then the account menu with "Settings", "Change password" and "Log out").

#include "features/shell/presentation/account_menu.h"

#include <QToolButton>
#include <QWidget>

#include <functional>

namespace vardek {
class AppButton;
}

namespace vardek::state {
class Container;
}

namespace vardek::admin_shared {

// A centred secondary button "Load more" (at least 44 px high, corners of 10 px, not stretched);
// while loading it shows the spinner and cannot be pressed.
class LoadMoreButton : public QWidget {
    Q_OBJECT
public:
    explicit LoadMoreButton(std::function<void()> onPressed, bool isLoading = false, QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    AppButton *button() const { return button_; }

private:
    std::function<void()> onPressed_;
    AppButton *button_;
    bool loading_ = false;
};

// The search icon button ("Search"): pushes "/search" on top of the current page.
class AdminSearchAction : public QToolButton {
    Q_OBJECT
public:
    explicit AdminSearchAction(state::Container &container, QWidget *parent = nullptr);
};

// The administrator's app-bar actions: the search button and the account menu; nothing while no
// user is signed in. "Settings" switches the administrator shell to its Settings tab, "Change
// password" pushes "/change-password", "Log out" asks "Log out?" and signs out.
class LogoutAction : public shell::AccountMenu {
    Q_OBJECT
public:
    explicit LogoutAction(state::Container &container, QWidget *parent = nullptr);
};

} // namespace vardek::admin_shared
