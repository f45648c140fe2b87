#pragma once

// LogoutAction: the administrators' app-bar action: a search button that pushes "/search" and the
// administrator's avatar menu ("Settings", "Change password", "Log out"). It takes no space while
// no user is known.

#include <QWidget>

class QToolButton;

namespace vardek::state {
class Container;
}

namespace vardek {
class AppAccountMenuButton;
}

namespace vardek::admin_shared {

class LogoutAction : public QWidget {
    Q_OBJECT
public:
    enum class MenuAction { settings, changePassword, logout };

    explicit LogoutAction(state::Container &container, QWidget *parent = nullptr);

    QToolButton *searchButton() const { return search_; }
    // Null while no user is known.
    AppAccountMenuButton *accountButton() const { return account_; }
    void onSelected(MenuAction action);

    QSize sizeHint() const override;

private:
    state::Container &container_;
    QToolButton *search_;
    AppAccountMenuButton *account_ = nullptr;
};

} // namespace vardek::admin_shared
