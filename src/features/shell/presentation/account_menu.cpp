#include "features/shell/presentation/account_menu.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/base/kit_glyphs.h"
#include "features/shell/presentation/menu_account.h"
#include "features/auth/application/auth_controller.h"
#include "features/shell/presentation/account_actions.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace vardek::admin_shared {

namespace {
constexpr int trailingSpace = 16;
}

LogoutAction::LogoutAction(state::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, trailingSpace, 0);
    row->setSpacing(4);
    search_ = new QToolButton(this);
    search_->setIcon(QIcon(tintedPixmap(profile::accountIcon("search"), 20, AppTheme::colorScheme().onSurfaceVariant, 2.0)));
    search_->setIconSize(QSize(20, 20));
    search_->setAutoRaise(true);
    search_->setToolTip(QStringLiteral("Search"));
    search_->setCursor(Qt::PointingHandCursor);
    search_->setFixedSize(40, 40);
    connect(search_, &QToolButton::clicked, this, [this] { container_.read(routerProvider)->push(routes::search); });
    row->addWidget(search_);

    state::bind(this, container_, auth::authControllerProvider, [this, row](const state::AsyncValue<auth::AuthState> &session) {
        const auth::AuthenticatedUser *user = profile::sessionUserOf(session);
        delete account_;
        account_ = nullptr;
        if (user) {
            const auth::AuthenticatedUser shown = *user;
            account_ = new AppAccountMenuButton(
                shown.fullName(), avatarLetter(shown.firstName),
                [shown] {
                    return QList<AppMenuEntry *>{
                        new AppAccountMenuHeader(shown.fullName(), shown.email, avatarLetter(shown.firstName)),
                        new AppAccountMenuDivider,
                        new AppAccountMenuAction(int(MenuAction::settings), profile::accountIcon("person"),
                                                 QStringLiteral("Settings")),
                        new AppAccountMenuAction(int(MenuAction::changePassword), profile::accountIcon("lock_reset"),
                                                 QStringLiteral("Change password")),
                        new AppAccountMenuDivider,
                        new AppAccountMenuAction(int(MenuAction::logout), profile::accountIcon("logout"),
                                                 QStringLiteral("Log out"), true),
                    };
                },
                [this](const QVariant &value) { onSelected(MenuAction(value.toInt())); }, this);
            row->addWidget(account_);
        }
        setVisible(user != nullptr);
        updateGeometry();
    });
}

QSize LogoutAction::sizeHint() const
{
    if (!account_) {
        return {0, 0};
    }
    return {search_->width() + 4 + account_->sizeHint().width() + trailingSpace,
            std::max(search_->height(), account_->sizeHint().height())};
}

void LogoutAction::onSelected(MenuAction action)
{
    switch (action) {
    case MenuAction::settings:
        state::setState(container_, shell::adminShellTabProvider, shell::AdminTab::settings);
        break;
    case MenuAction::changePassword:
        container_.read(routerProvider)->push(routes::changePassword);
        break;
    case MenuAction::logout:
        profile::confirmLogout(this, container_);
        break;
    }
}

} // namespace vardek::admin_shared
