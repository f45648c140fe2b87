#pragma once

// The small standard glyphs of the navigation chrome, drawn from the 24 × 24 grid: the chevrons
// of the collapse tab and the breadcrumb, and the back arrow of the app bar.

#include <QColor>
#include <QRectF>

class QPainter;

namespace vardek {

enum class ChromeGlyph { chevronLeft, chevronRight, arrowBack };

// Fills the glyph scaled to `box` (a square) in `color`.
void paintChromeGlyph(QPainter &painter, ChromeGlyph glyph, const QRectF &box, const QColor &color);

} // namespace vardek
