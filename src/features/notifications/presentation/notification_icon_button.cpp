/*
 * Builds a flat tool button whose tooltip text doubles as its accessible name.
 */
#include "features/notifications/presentation/notification_icon_button.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"

namespace vardek::notifications {

QToolButton *notificationIconButton(const QString &iconPath, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // The tint is baked into the pixmap, so a later change of colour scheme does not reach an
    // existing button.
    const QPixmap pixmap = tintedPixmap(QIcon(iconPath), 20, AppTheme::colorScheme().onSurfaceVariant, 2.0);
    button->setIcon(QIcon(pixmap));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // Leaves 6 px around the 20 px icon.
    button->setFixedSize(32, 32);
    return button;
}

} // namespace vardek::notifications
