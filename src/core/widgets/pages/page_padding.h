#pragma once

// Side margins of scrolling pages. Every scrolling page centres its content column with
// `contentScrollPadding` and keeps a minimum margin that grows with the window.

#include <QMarginsF>

#include <optional>

namespace vardek {

// Named options, set by chaining: `ContentScrollPaddingOptions().withTop(0).withBottom(96)`.
struct ContentScrollPaddingOptions {
    double bottom = 32;
    double maxWidth = 1440;
    // Minimum side margin; when absent it follows the width (16, 24, 32 or 40).
    std::optional<double> minSide;
    double top = 12;

    ContentScrollPaddingOptions withBottom(double value) const { return with(&ContentScrollPaddingOptions::bottom, value); }
    ContentScrollPaddingOptions withMaxWidth(double value) const { return with(&ContentScrollPaddingOptions::maxWidth, value); }
    ContentScrollPaddingOptions withMinSide(double value) const
    {
        ContentScrollPaddingOptions copy = *this;
        copy.minSide = value;
        return copy;
    }
    ContentScrollPaddingOptions withTop(double value) const { return with(&ContentScrollPaddingOptions::top, value); }

private:
    ContentScrollPaddingOptions with(double ContentScrollPaddingOptions::*field, double value) const
    {
        ContentScrollPaddingOptions copy = *this;
        copy.*field = value;
        return copy;
    }
};

// The minimum side margin for a width: 40 from 1920, 32 from 900, 24 from 600, else 16.
double contentScrollMinSide(double width);

// Insets for a scroll view `width` wide whose content column is at most `maxWidth` wide. The
// right margin is 12 wider than the left one (room for the scrollbar).
// Example: width 2000 gives left 280, right 292; width 800 gives left 24, right 36.
QMarginsF contentScrollPadding(double width, const ContentScrollPaddingOptions &options = {});

// The insets of a scrolling page: `contentScrollPadding` for the available width, with the
// content column limited to the stable content width of the window (at most `maxWidth`).
QMarginsF pageScrollPadding(double availableWidth, double windowWidth, double maxWidth = 1440,
                            double top = 12, double bottom = 32);

} // namespace vardek
