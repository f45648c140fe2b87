/*
 * Computes the rail's width and opacities from the expand progress, and the page column's width
 * from the window width alone.
 */
#include "core/widgets/navigation/side_rail_dimens.h"

#include "core/widgets/navigation/side_rail_window_width.h"

#include <QEasingCurve>

#include <algorithm>

namespace vardek {

double AppSideRailDimens::paneWidth(double t)
{
    return collapsedWidth + (expandedWidth - collapsedWidth) * std::clamp(t, 0.0, 1.0);
}

double AppSideRailDimens::labelOpacity(double t)
{
    const double clamped = std::clamp(t, 0.0, 1.0);
    if (clamped <= labelFadeStart) {
        return 0;
    }
    // At t = 0.71 the fade is at 0.29 / 0.58 = 0.5, and the curve gives 1 − 0.5³ = 0.875.
    return QEasingCurve(QEasingCurve::OutCubic)
        .valueForProgress((clamped - labelFadeStart) / (1 - labelFadeStart));
}

double AppSideRailDimens::markOpacity(double labelOpacity)
{
    return std::clamp(1 - labelOpacity, 0.0, 1.0);
}

double AppSideRailDimens::stableContentWidth(double windowWidth, double maxWidth)
{
    // Subtracts the expanded width even while collapsed: a 900 px window gives 700 px, an 899 px
    // window 899 px.
    const double available = showsRail(windowWidth) ? windowWidth - expandedWidth : windowWidth;
    return std::min(maxWidth, available);
}

double AppSideRailDimens::stableContentWidth(const QWidget *context, double maxWidth)
{
    return stableContentWidth(windowWidthOf(context), maxWidth);
}

} // namespace vardek
