/*
 * Paints the bell with its unread badge and opens the notification panel on a click. The bound
 * unread count flows into setCount(), which stores it, updates the tooltip and asks for a repaint;
 * painting then derives the badge text from the stored count. Hover and press state affect only
 * the disc drawn behind the icon.
 */
#include "features/notifications/presentation/notification_bell_button.h"

#include "core/state/bind.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/navigation/nav_icon.h"
#include "features/notifications/application/notification_providers.h"
#include "features/notifications/domain/notification_display_rules.h"
#include "features/notifications/presentation/notification_slide_panel.h"

#include <QPainter>
#include <QPainterPath>

namespace vardek::notifications {

namespace {
constexpr int buttonSize = 40;
constexpr double bellIconSize = 24;
} // namespace

NotificationBellButton::NotificationBellButton(state::Container &container, QWidget *parent)
    : QAbstractButton(parent), container_(container)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Notifications"));
    // Gives the tooltip a text that agrees with the initial count of 0.
    setToolTip(bellTooltip(0));
    // Watching the count starts its 60 s poll.
    state::bind(this, container_, unreadCountControllerProvider, [this](const state::AsyncValue<int> &value) {
        // While the async value holds no number, the count falls back to 0, which hides the badge.
        setCount(value.hasValue() ? *value.valueOrNull() : 0);
    });
    connect(this, &QAbstractButton::clicked, this, &NotificationBellButton::open);
}

QString NotificationBellButton::badgeLabel() const
{
    return bellBadgeLabel(count_);
}

void NotificationBellButton::setCount(int count)
{
    count_ = count;
    setToolTip(bellTooltip(count));
    update();
}

void NotificationBellButton::open()
{
    // Not awaited: the panel shows the held list and then the fresh page 1.
    state::notifierOf(container_, notificationListControllerProvider).refresh();
    // The host deletes itself after closing, and the QPointer then turns null, so openPanel() does
    // not return a dangling pointer.
    panel_ = showNotificationSlidePanel(this, container_);
}

QSize NotificationBellButton::sizeHint() const
{
    return {buttonSize, buttonSize};
}

void NotificationBellButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NotificationBellButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NotificationBellButton::paintEvent(QPaintEvent *)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // Pressed wins over hovered: the disc has 10 % opacity while down and 6 % under the pointer
    // alone.
    if (isDown() || hovered_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColorMath::withOpacity(scheme.onSurface, isDown() ? 0.10 : 0.06));
        painter.drawEllipse(bounds.center(), buttonSize / 2.0, buttonSize / 2.0);
    }
    const QPointF iconTopLeft = bounds.center() - QPointF(bellIconSize / 2, bellIconSize / 2);
    paintRailPieceIcon(painter, iconTopLeft, bellIconSize, RailIconKind::bell, 0.0, scheme.onSurfaceVariant, false);

    const QString label = badgeLabel();
    // Nothing follows the badge in the painting order, so an empty label can end it here.
    if (label.isEmpty()) {
        return;
    }
    QFont font = AppTheme::textStyle(AppTextRole::labelSmall).font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const double height = 16;
    // A label 6 px wide would need 14, so the minimum of 16 makes a circle; one 14 px wide gives a
    // pill of 22.
    const double width = std::max(height, metrics.horizontalAdvance(label) + 8.0);
    // The badge sits on the bell's upper right, as a pill.
    const QRectF badge(iconTopLeft.x() + bellIconSize - width / 2 - 2, iconTopLeft.y() - 4, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::accent);
    painter.drawRoundedRect(badge, height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(AppColors::white);
    painter.drawText(badge, Qt::AlignCenter, label);
}

} // namespace vardek::notifications
