/*
 * Turns an unread count into badge and tooltip text, and window and anchor sizes into the panel's
 * place. The results depend on the arguments and fixed metrics alone.
 */
#include "features/notifications/domain/notification_display_rules.h"

#include <algorithm>

namespace vardek::notifications {

QString bellBadgeLabel(int unreadCount)
{
    if (unreadCount <= 0) {
        return {};
    }
    return unreadCount < 10 ? QString::number(unreadCount) : QStringLiteral("9+");
}

QString bellTooltip(int unreadCount)
{
    return unreadCount < 1 ? QStringLiteral("Notifications") : QStringLiteral("%1 unread").arg(unreadCount);
}

NotificationPanelPlacement notificationPanelPlacement(double windowWidth, double windowHeight, double topInset,
                                                      const QRectF *anchor)
{
    namespace m = NotificationPanelMetrics;
    NotificationPanelPlacement p;
    // In a window 1000 wide the panel gets 360; at 300 it gets 284.
    p.width = std::clamp(windowWidth - 2 * m::windowMargin, 0.0, m::maxWidth);
    p.left = windowWidth - m::windowMargin - p.width;
    p.top = topInset + m::appBarHeight + m::anchorGap;
    if (anchor) {
        p.left = anchor->right() - p.width;
        p.top = anchor->bottom() + m::anchorGap;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    p.left = std::clamp(p.left, m::windowMargin, std::max(m::windowMargin, windowWidth - p.width - m::windowMargin));
    p.top = std::clamp(p.top, m::windowMargin, std::max(m::windowMargin, windowHeight - m::minTopRoom));
    // The lower bound wins in a window too small for both (the host keeps it large enough).
    const double room = windowHeight - p.top - m::windowMargin;
    // With height 700 and top 54, the room is 638 but the share caps it at 504.
    p.maxHeight = std::clamp(room, m::minHeight, std::max(m::minHeight, m::maxHeightShare * windowHeight));
    return p;
}

} // namespace vardek::notifications
