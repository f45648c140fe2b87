/*
 * Builds the controls shared by the administration pages: a centred button that hands its click to
 * a callback, a search button that pushes a route, and an account menu fixed to the administrator
 * role. The load button does not change its own loading state on a click; the owner reports it
 * through setLoading().
 */
#include "features/administration/shared/presentation/admin_app_bar_actions.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "features/shell/presentation/account_actions.h"

#include <QHBoxLayout>

namespace vardek::admin_shared {

LoadMoreButton::LoadMoreButton(std::function<void()> onPressed, bool isLoading, QWidget *parent)
    : QWidget(parent), onPressed_(std::move(onPressed)),
      button_(new AppButton(QStringLiteral("Load more"), AppButtonVariant::secondary))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The button is made without a parent; adding it to a layout installed on this widget
    // reparents it here.
    row->addWidget(button_);
    row->addStretch(1);
    button_->setMinHeight(44);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) {
            onPressed_();
        }
    });
    button_->setBorderRadius(10);
    button_->setExpand(false);
    setLoading(isLoading);
}

void LoadMoreButton::setLoading(bool loading)
{
    loading_ = loading;
    button_->setLoading(loading);
    // The spinner and the disabled action are set together, so both follow the one flag.
    button_->setActionEnabled(!loading);
}

AdminSearchAction::AdminSearchAction(state::Container &container, QWidget *parent) : QToolButton(parent)
{
    setIcon(QIcon(tintedPixmap(shell::accountIcon("search"), 20, AppTheme::colorScheme().onSurfaceVariant, 2.0)));
    setIconSize(QSize(20, 20));
    setAutoRaise(true);
    setToolTip(QStringLiteral("Search"));
    setAccessibleName(QStringLiteral("Search"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
    // The container is captured by reference and must outlive this button. The router is read at
    // each click, not when the button is made.
    connect(this, &QToolButton::clicked, this, [&container] { container.read(routerProvider)->push(routes::search); });
}

LogoutAction::LogoutAction(state::Container &container, QWidget *parent)
    : shell::AccountMenu(container, shell::AccountRole::administrator, parent)
{
}

} // namespace vardek::admin_shared
