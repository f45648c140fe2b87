/*
 * Draws the small chevrons and the back arrow as filled polygons on a 24 × 24 grid.
 * paintChromeGlyph maps that grid onto the caller's box and fills the path with one colour.
 */
#include "core/widgets/navigation/side_rail_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace vardek {

namespace {

QPainterPath glyphPath(ChromeGlyph glyph)
{
    QPainterPath path;
    switch (glyph) {
    case ChromeGlyph::chevronRight:
        path.addPolygon(QPolygonF{{{10, 6}, {8.59, 7.41}, {13.17, 12}, {8.59, 16.59}, {10, 18}, {16, 12}}});
        break;
    case ChromeGlyph::chevronLeft:
        // The right chevron mirrored about x = 12: each x becomes 24 − x, so the tip moves from 16
        // to 8.
        path.addPolygon(QPolygonF{{{14, 6}, {15.41, 7.41}, {10.83, 12}, {15.41, 16.59}, {14, 18}, {8, 12}}});
        break;
    case ChromeGlyph::arrowBack:
        path.addPolygon(QPolygonF{{{20, 11},
                                   {7.83, 11},
                                   {13.42, 5.41},
                                   {12, 4},
                                   {4, 12},
                                   {12, 20},
                                   {13.41, 18.59},
                                   {7.83, 13},
                                   {20, 13}}});
        break;
    }
    path.closeSubpath();
    return path;
}

} // namespace

void paintChromeGlyph(QPainter &painter, ChromeGlyph glyph, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Translating first makes the scale work from the box's corner: in an 18 px box the factor is
    // 0.75 and x = 16 lands 12 px from the left. A box that is not square stretches the glyph.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    painter.fillPath(glyphPath(glyph), color);
    painter.restore();
}

} // namespace vardek
