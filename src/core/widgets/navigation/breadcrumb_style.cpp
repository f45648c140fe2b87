/*
 * Shares the room of a breadcrumb row among its items and supplies the row's fixed colours and
 * text style.
 */
#include "core/widgets/navigation/breadcrumb_style.h"

#include "core/theme/app_theme.h"

#include <algorithm>

namespace vardek {

QList<double> breadcrumbItemWidths(const QList<double> &naturalWidths, double available)
{
    QList<double> widths;
    if (naturalWidths.isEmpty()) {
        return widths;
    }
    // For natural widths 50, 200 and 120 in 248 px the share is 82.67: the first keeps 50, the
    // others shrink to 82.67.
    const double share = std::max(0.0, available) / naturalWidths.size();
    for (const double natural : naturalWidths) {
        widths << std::min(natural, share);
    }
    return widths;
}

QColor breadcrumbChevronColor()
{
    return AppColors::textFaint;
}

AppTextStyle breadcrumbAncestorStyle()
{
    return AppTheme::textStyle(AppTextRole::titleSmall).withWeight(500).withColor(AppColors::textMuted);
}

} // namespace vardek
