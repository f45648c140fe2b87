/*
 * Supplies the bottom bar's colours, its label style and the position of the count badge, asking
 * the theme afresh on each call.
 */
#include "core/widgets/navigation/bottom_nav_style.h"

#include "core/theme/app_theme.h"

namespace vardek {

QColor bottomNavContentColor(bool selected)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    return selected ? scheme.primary : scheme.onSurfaceVariant;
}

AppTextStyle bottomNavLabelStyle(bool selected, const QColor &content)
{
    return AppTheme::ui(10, selected ? 700 : 500, content, 1.1);
}

QColor bottomNavBackground()
{
    return AppTheme::colorScheme().surfaceContainerLowest;
}

QColor bottomNavTopLine()
{
    return AppTheme::colorScheme().outlineVariant;
}

QColor bottomNavPressOverlay()
{
    return appInkOverlay(WidgetState::pressed, AppBottomNavMetrics::pressOverlayOpacity);
}

QRectF bottomNavBadgeRect(const QRectF &iconBox, const QSizeF &badgeSize)
{
    const double right = iconBox.right() + 8;
    // Anchored at the right, so a wider badge grows to the left. For the box at 16, 5 and 28 px
    // wide, an 18 px badge spans x 34 to 52 with its top at 0.
    return {right - badgeSize.width(), iconBox.top() - 5, badgeSize.width(), badgeSize.height()};
}

} // namespace vardek
