/*
 * Supplies the tab strip's label style, colours and button geometry. Colours are asked from the
 * theme on every call; the geometry depends only on the label's width.
 */
#include "core/widgets/navigation/app_tabs_style.h"

#include "core/theme/app_theme.h"

namespace vardek {

AppTextStyle appTabLabelStyle(bool selected)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    return AppTheme::textStyle(AppTextRole::labelLarge)
        .withWeight(selected ? 600 : 500)
        .withColor(selected ? scheme.onSurface : scheme.onSurfaceVariant);
}

QColor appTabUnderlineColor(bool selected)
{
    return selected ? AppTheme::colorScheme().primary : AppColors::transparent;
}

QColor appTabsBaseLine()
{
    return AppTheme::colorScheme().outlineVariant;
}

QRectF appTabLabelRect(double labelWidth)
{
    return {double(AppTabsMetrics::horizontalInset), 0, labelWidth, double(AppTabsMetrics::labelBoxHeight)};
}

QRectF appTabUnderlineRect(double labelWidth)
{
    return {double(AppTabsMetrics::horizontalInset), double(AppTabsMetrics::labelBoxHeight), labelWidth,
            double(AppTabsMetrics::underlineHeight)};
}

double appTabButtonWidth(double labelWidth)
{
    // For a 50 px label the button is 74 px wide, with the label at x 12 to 62 and the underline
    // below it from y 38 to 40.
    return labelWidth + 2 * AppTabsMetrics::horizontalInset;
}

} // namespace vardek
