/*
 * Works out a popup menu's position, size limits and colours from the arguments and fixed metrics,
 * keeping no state between calls. The rectangle from appMenuAnchorRect suits appMenuTopLeft, which
 * needs anchor and window in the same coordinates.
 */
#include "core/widgets/menus/menu_rules.h"

#include "core/theme/app_colors.h"

#include <algorithm>

namespace vardek {

QRect appMenuAnchorRect(const QRect &anchor, QPoint offset, AppMenuPosition position, bool iconButtonForm,
                        const QMargins &padding)
{
    QPoint shift = offset;
    if (position == AppMenuPosition::under) {
        shift += QPoint(0, anchor.height());
        if (iconButtonForm) {
            // With 8 px padding above and below a 24 px icon, the anchor is 40 high and the shift
            // is 40 - 8 = 32, the icon's bottom edge.
            shift -= QPoint(0, (padding.top() + padding.bottom()) / 2);
        }
    }
    return anchor.translated(shift);
}

AppMenuConstraints appMenuConstraints(const std::optional<AppMenuConstraints> &constraints, bool matchAnchorWidth,
                                      int anchorWidth)
{
    if (!matchAnchorWidth) {
        return constraints.value_or(
            AppMenuConstraints{AppMenuMetrics::defaultMinWidth, AppMenuMetrics::defaultMaxWidth, 0, QWIDGETSIZE_MAX});
    }
    AppMenuConstraints result;
    result.minWidth = anchorWidth;
    // Taking the larger width keeps the maximum from falling below the minimum: an anchor of 200
    // with a maximum of 150 gives 200 to 200. The minimum width in `constraints` is not used here.
    result.maxWidth = constraints ? std::max(anchorWidth, constraints->maxWidth) : anchorWidth;
    result.minHeight = constraints ? constraints->minHeight : 0;
    result.maxHeight = constraints ? constraints->maxHeight : QWIDGETSIZE_MAX;
    return result;
}

QPoint appMenuTopLeft(const QRect &anchorRect, QSize menu, const QRect &window)
{
    const int margin = AppMenuMetrics::windowMargin;
    const int roomLeft = anchorRect.left() - window.left();
    // Edges are left plus width because QRect::right() is one pixel less. Equal room on both sides
    // keeps the left edges aligned.
    const int roomRight = window.left() + window.width() - (anchorRect.left() + anchorRect.width());
    int x = roomLeft > roomRight ? anchorRect.left() + anchorRect.width() - menu.width() : anchorRect.left();
    int y = anchorRect.top();
    // Inside the window; a menu larger than the window keeps its top-left corner in view.
    x = std::max(window.left() + margin, std::min(x, window.left() + window.width() - margin - menu.width()));
    // The outer max must come last, so the top margin wins when the menu is too tall.
    y = std::max(window.top() + margin, std::min(y, window.top() + window.height() - margin - menu.height()));
    return QPoint(x, y);
}

QColor itemOverlay(bool pressed, bool hoveredOrFocused)
{
    const double alpha = pressed ? 0.55 : hoveredOrFocused ? 0.35 : 0.0;
    return AppColorMath::withOpacity(AppColors::accentSoft, alpha);
}

QColor appAccountActionBackground(bool destructive, bool hovered)
{
    return AppColorMath::withOpacity(destructive ? AppColors::dangerSoft : AppColors::accentSoft, hovered ? 0.4 : 0.0);
}

} // namespace vardek
