#include "core/widgets/page_padding.h"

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
    const double side = std::max(minSide, (width - options.maxWidth) / 2);
    return QMarginsF(side, options.top, side + 12, options.bottom);
}

double pageStableContentWidth(double windowWidth, double maxWidth)
{
    // LOCAL COPY of the side rail's stable content width until the rail's own function is
    // available here; same formula: the expanded rail is 200 wide and shown from 900.
    return windowWidth >= 900 ? std::min(maxWidth, windowWidth - 200) : std::min(maxWidth, windowWidth);
}

QMarginsF pageScrollPadding(double availableWidth, double windowWidth, double maxWidth, double top, double bottom)
{
    return contentScrollPadding(availableWidth, ContentScrollPaddingOptions()
                                                    .withBottom(bottom)
                                                    .withMaxWidth(pageStableContentWidth(windowWidth, maxWidth))
                                                    .withTop(top));
}

} // namespace vardek
