#pragma once

// The rules of the page header: its text styles and where its trailing action stands.

#include "core/theme/app_text_style.h"

namespace vardek {

struct AppPageHeaderMetrics {
    // Below this available width the trailing action goes under the texts.
    static constexpr double trailingBesideMinWidth = 600;
    static constexpr int subtitleGap = 8;
    static constexpr int trailingGapBelow = 12;
};

constexpr bool pageHeaderTrailingBelow(double availableWidth, bool hasTrailing)
{
    return hasTrailing && availableWidth < AppPageHeaderMetrics::trailingBesideMinWidth;
}

// Headline-medium at 40 px (30 when compact), weight 700, line height 1.05, letter spacing −1.2,
// on-surface.
AppTextStyle pageHeaderTitleStyle(bool compact);
// Body-medium in on-surface-variant, line height 1.45.
AppTextStyle pageHeaderSubtitleStyle();

} // namespace vardek
