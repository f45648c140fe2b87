/*
 * Works out scroll view insets from widths alone: a stepped minimum side margin, widened when the
 * view has room to centre its content column.
 */
#include "core/widgets/pages/page_padding.h"

#include "core/widgets/navigation/side_rail_dimens.h"

#include <algorithm>

namespace vardek {

double contentScrollMinSide(double width)
{
    if (width >= 1920) {
        return 40;
    }
    if (width >= 900) {
        return 32;
    }
    if (width >= 600) {
        return 24;
    }
    return 16;
}

QMarginsF contentScrollPadding(double width, const ContentScrollPaddingOptions &options)
{
    const double minSide = options.minSide.value_or(contentScrollMinSide(width));
    // The minimum holds until centring needs more: with maxWidth 1440, a width of 1480 centres at
    // 20 and so keeps 32, while 1600 gives 80.
    const double side = std::max(minSide, (width - options.maxWidth) / 2);
    return QMarginsF(side, options.top, side + 12, options.bottom);
}

QMarginsF pageScrollPadding(double availableWidth, double windowWidth, double maxWidth, double top, double bottom)
{
    return contentScrollPadding(availableWidth, ContentScrollPaddingOptions()
                                                    .withBottom(bottom)
                                                    .withMaxWidth(AppSideRailDimens::stableContentWidth(windowWidth, maxWidth))
                                                    .withTop(top));
}

} // namespace vardek
