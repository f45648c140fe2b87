#include "features/shell/presentation/student_page_app_bar.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "features/shell/presentation/menu_account.h"
#include "features/auth/application/auth_controller.h"
#include "features/notifications/presentation/notification_bell_button.h"
#include "features/profile/domain/account_rules.h"
#include "features/shell/presentation/account_actions.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QHBoxLayout>

namespace vardek::profile {

namespace {
constexpr int trailingSpace = 16;
}

StudentAccountAction::StudentAccountAction(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, trailingSpace, 0);
    state::bind(this, container_, auth::authControllerProvider, [this, row](const state::AsyncValue<auth::AuthState> &session) {
        const auth::AuthenticatedUser *user = sessionUserOf(session);
        delete button_;
        button_ = nullptr;
        if (user) {
            const auth::AuthenticatedUser shown = *user;
            button_ = new AppAccountMenuButton(
                shown.fullName(), avatarLetter(shown.firstName),
                [shown] {
                    const QString initial = avatarLetter(shown.firstName);
                    return QList<AppMenuEntry *>{
                        new AppAccountMenuHeader(shown.fullName(), shown.email, initial),
                        new AppAccountMenuDivider,
                        new AppAccountMenuAction(int(MenuAction::account), accountIcon("person"), QStringLiteral("Account")),
                        new AppAccountMenuAction(int(MenuAction::changePassword), accountIcon("lock_reset"),
                                                 QStringLiteral("Change password")),
                        new AppAccountMenuDivider,
                        new AppAccountMenuAction(int(MenuAction::logout), accountIcon("logout"), QStringLiteral("Log out"),
                                                 true),
                    };
                },
                [this](const QVariant &value) { onSelected(MenuAction(value.toInt())); }, this);
            button_->setObjectName(QStringLiteral("student-account-avatar"));
            row->addWidget(button_);
        }
        setVisible(user != nullptr);
        updateGeometry();
    });
}

QSize StudentAccountAction::sizeHint() const
{
    if (!button_) {
        return {0, 0};
    }
    const QSize button = button_->sizeHint();
    return {button.width() + trailingSpace, button.height()};
}

void StudentAccountAction::onSelected(MenuAction action)
{
    switch (action) {
    case MenuAction::account:
        state::setState(container_, shell::studentShellTabProvider, shell::StudentTab::account);
        break;
    case MenuAction::changePassword:
        container_.read(routerProvider)->push(routes::changePassword);
        break;
    case MenuAction::logout:
        confirmLogout(this, container_);
        break;
    }
}

StudentPageAppBar::StudentPageAppBar(state::Container &container, const QList<QWidget *> &extraActions, QWidget *parent)
    : AppPageAppBar(parent)
{
    setAutomaticallyImplyLeading(false);
    bell_ = new notifications::NotificationBellButton(container);
    account_ = new StudentAccountAction(container);
    QList<QWidget *> actions = extraActions;
    actions << bell_ << account_;
    setActions(actions);
}

} // namespace vardek::profile
