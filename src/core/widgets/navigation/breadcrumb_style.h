#pragma once

// The rules of the breadcrumb: when it shows the whole trail, how its items share the row, and
// its fixed greys.

#include "core/theme/app_text_style.h"

#include <QColor>
#include <QList>

namespace vardek {

struct AppBreadcrumbMetrics {
    // From this window width on the whole trail is shown; below it only the last item.
    static constexpr double trailMinWindowWidth = 600;
    static constexpr int chevronSize = 18;
    static constexpr int chevronGap = 4;
    // A linked item's tap target: its text with this inset left and right.
    static constexpr int linkInset = 4;
};

// The whole trail in windows of 600 px or more, unless there is exactly one item; otherwise the
// last item alone, as plain text.
constexpr bool breadcrumbShowsTrail(double windowWidth, int itemCount)
{
    return windowWidth >= AppBreadcrumbMetrics::trailMinWindowWidth && itemCount != 1;
}

// The widths of the items in a row whose items may take `available` px together: each keeps its
// natural width up to an equal share of the room, and shrinks to that share otherwise.
QList<double> breadcrumbItemWidths(const QList<double> &naturalWidths, double available);

// The chevron between two items.
QColor breadcrumbChevronColor();
// Every item but the last: title-small in the fixed grey, weight 500.
AppTextStyle breadcrumbAncestorStyle();

} // namespace vardek
