/*
 * Decides from the width and from what is present which rows the bar shows; both functions are
 * pure calculations with no widgets involved.
 */
#include "core/widgets/fields/filter_bar_layout.h"

#include <algorithm>

namespace vardek {

FilterBarLayout filterBarLayout(double width, bool hasFilters, bool hasSortMenu, bool hasSummary)
{
    FilterBarLayout layout;
    layout.controlsBelowSearch = hasFilters || hasSortMenu || hasSummary;
    if (!layout.controlsBelowSearch) {
        return layout;
    }
    if (width >= filterBarWideWidth) {
        layout.singleRow = true;
        // Set even without filters; below 600 the flag follows hasFilters.
        layout.filterRow = true;
        return layout;
    }
    layout.filterRow = hasFilters;
    layout.controlsRow = hasSortMenu || hasSummary;
    return layout;
}

double filterBarSearchWidth(double width, bool compact)
{
    return compact ? width : std::min<double>(width, filterBarSearchMaxWidth);
}

} // namespace vardek
