/*
 * Decides what stands at the bar's start, where its title may go and which theme style and colours
 * it wears. Nothing is stored here: each answer is worked out from the arguments or read from the
 * theme on every call.
 */
#include "core/widgets/pages/page_app_bar_style.h"

#include "core/theme/app_theme.h"

#include <algorithm>

namespace vardek {

AppBarLeading appBarLeading(bool hasLeading, bool automaticallyImplyLeading, double windowWidth, bool canPop)
{
    if (hasLeading) {
        return AppBarLeading::custom;
    }
    if (!automaticallyImplyLeading) {
        return windowWidth < AppPageAppBarMetrics::brandMarkMaxWindowWidth ? AppBarLeading::brandMark
                                                                            : AppBarLeading::none;
    }
    return canPop ? AppBarLeading::backButton : AppBarLeading::none;
}

AppBarTitleSpan appBarTitleSpan(double barWidth, double leadingWidth, double actionsWidth, double titleSpacing)
{
    const double left = leadingWidth + titleSpacing;
    // With a bar of 600, a leading box of 56, actions of 100 and spacing 24, the title starts at
    // 80 and gets 600 - 56 - 100 - 48 = 396. A crowded bar yields 0 instead of a negative width.
    return {left, std::max(0.0, barWidth - leadingWidth - actionsWidth - 2 * titleSpacing)};
}

AppTextStyle appBarTitleStyle()
{
    return AppTheme::ui(16, 600, AppTheme::colorScheme().onSurface, std::nullopt, -0.2);
}

QColor appBarBackground()
{
    return AppTheme::colorScheme().surface;
}

QColor appBarDivider()
{
    return AppTheme::colorScheme().outlineVariant;
}

} // namespace vardek
