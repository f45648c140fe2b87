#pragma once

// The artwork of the glyph navigation icons, on the 24 × 24 grid: an outlined form and a filled,
// rounded form (the selected style).

#include "core/widgets/navigation/nav_icon_kind.h"

#include <QPainterPath>

namespace vardek {

struct RailGlyphArt {
    QPainterPath fill;    // solid areas, with any cut-outs already removed
    QPainterPath outline; // lines, drawn with round caps and joins
    double strokeWidth = 1.7;
};

// The art of a glyph icon (not of the painted dashboard, chart and book icons).
const RailGlyphArt &railGlyphArt(RailIconKind kind, bool selected);

} // namespace vardek
