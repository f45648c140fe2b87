#pragma once

// What the bell and the slide-down panel show, as pure functions.

#include <QRectF>
#include <QString>

namespace vardek::notifications {

// The bell's badge text: none at 0 or below, the number below 10, "9+" from 10 on.
QString bellBadgeLabel(int unreadCount);
// "Notifications" below 1, otherwise the count followed by " unread".
QString bellTooltip(int unreadCount);

namespace NotificationPanelMetrics {
inline constexpr double maxWidth = 360;
inline constexpr double windowMargin = 8;
inline constexpr double anchorGap = 6;
// The app bar's height under the top inset, for the first guess without an anchor.
inline constexpr double appBarHeight = 56;
inline constexpr double minTopRoom = 180;
inline constexpr double minHeight = 160;
inline constexpr double maxHeightShare = 0.72;
} // namespace NotificationPanelMetrics

// Where the panel goes in a window of the given size: x, y and width of the returned rectangle,
// its height being the panel's maximum height. The panel's right edge lines up with the anchor's
// (the bell) and its top sits 6 px under it, kept inside the window; without an anchor it sits
// under the app bar at the right.
struct NotificationPanelPlacement {
    double left = 0;
    double top = 0;
    double width = 0;
    double maxHeight = 0;
};
NotificationPanelPlacement notificationPanelPlacement(double windowWidth, double windowHeight, double topInset,
                                                      const QRectF *anchor);

} // namespace vardek::notifications
