/*
 * Draws the viewer's icons as vector strokes in a 24 by 24 coordinate grid and can render one into
 * a transparent pixmap. The painting function maps the grid onto the caller's box, sets one
 * round-capped pen, then picks the shapes by glyph. The pixmap function prepares a surface for the
 * screen's pixel ratio and hands it to the same painting function, so both routes give the same
 * shapes. Nothing is cached: each call draws afresh.
 */
#include "pdf/viewer_glyphs.h"

#include <QPainterPath>

namespace vardek::pdf {

void paintViewerGlyph(QPainter &painter, ViewerGlyph glyph, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit grid.
    painter.translate(box.topLeft());
    // The pen width is scaled along with the coordinates: in a 48-pixel box the factor is 2, so
    // the 2-unit stroke becomes 4 pixels wide. The two axes scale separately, so a box that is not
    // square would distort the strokes as well as the shape.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ViewerGlyph::draw:
    // Both glyphs share the pencil; editNote adds a writing line under its tip, so a change to the
    // outline alters both.
    case ViewerGlyph::editNote: {
        QPainterPath pencil;
        pencil.moveTo(4, 20);
        pencil.lineTo(5, 15.5);
        pencil.lineTo(15.5, 5);
        pencil.lineTo(19, 8.5);
        pencil.lineTo(8.5, 19);
        pencil.closeSubpath();
        painter.drawPath(pencil);
        painter.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
        if (glyph == ViewerGlyph::editNote) {
            painter.drawLine(QPointF(12, 20), QPointF(20, 20));
        }
        break;
    }
    case ViewerGlyph::highlight: {
        QPainterPath marker;
        marker.moveTo(7, 14);
        marker.lineTo(15, 4);
        marker.lineTo(20, 9);
        marker.lineTo(10, 17);
        marker.closeSubpath();
        painter.drawPath(marker);
        painter.drawLine(QPointF(7, 14), QPointF(5, 18));
        painter.drawLine(QPointF(10, 17), QPointF(8, 19));
        painter.drawLine(QPointF(3, 21), QPointF(21, 21));
        break;
    }
    case ViewerGlyph::note: {
        QPainterPath sticky;
        sticky.moveTo(4, 4);
        sticky.lineTo(20, 4);
        sticky.lineTo(20, 14);
        sticky.lineTo(14, 20);
        sticky.lineTo(4, 20);
        sticky.closeSubpath();
        painter.drawPath(sticky);
        // These two lines meet at (14, 14) and, with the outline's slanted edge from (20, 14) to
        // (14, 20), close the triangle of the folded corner.
        painter.drawLine(QPointF(14, 20), QPointF(14, 14));
        painter.drawLine(QPointF(14, 14), QPointF(20, 14));
        painter.drawLine(QPointF(8, 9), QPointF(16, 9));
        break;
    }
    case ViewerGlyph::eraser: {
        QPainterPath eraser;
        eraser.moveTo(3, 15);
        eraser.lineTo(13, 5);
        eraser.lineTo(20, 12);
        eraser.lineTo(12, 20);
        eraser.lineTo(8, 20);
        eraser.closeSubpath();
        painter.drawPath(eraser);
        painter.drawLine(QPointF(8, 10), QPointF(15, 17));
        painter.drawLine(QPointF(12, 20), QPointF(21, 20));
        break;
    }
    case ViewerGlyph::sidebarOpen:
    case ViewerGlyph::sidebarClosed:
        painter.drawRoundedRect(QRectF(3, 4, 18, 16), 2.5, 2.5);
        if (glyph == ViewerGlyph::sidebarOpen) {
            // The filled pane covers x 3 to 9, and its right edge is where the closed variant
            // draws only a divider. The brush is set after the frame is drawn, so the frame itself
            // stays hollow.
            painter.setBrush(color);
            painter.drawRect(QRectF(3, 4, 6, 16));
        } else {
            painter.drawLine(QPointF(9, 4), QPointF(9, 20));
        }
        break;
    case ViewerGlyph::minus:
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case ViewerGlyph::plus:
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
    case ViewerGlyph::fullscreen:
        painter.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(4, 4), QPointF(9, 4)}));
        painter.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(20, 4), QPointF(20, 9)}));
        painter.drawPolyline(QPolygonF({QPointF(20, 15), QPointF(20, 20), QPointF(15, 20)}));
        painter.drawPolyline(QPolygonF({QPointF(9, 20), QPointF(4, 20), QPointF(4, 15)}));
        break;
    case ViewerGlyph::fullscreenExit:
        // Uses the same corners as fullscreen with each bend moved inwards, for example from (4,
        // 4) to (9, 9), so the brackets point to the middle.
        painter.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(9, 9), QPointF(9, 4)}));
        painter.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(15, 9), QPointF(20, 9)}));
        painter.drawPolyline(QPolygonF({QPointF(20, 15), QPointF(15, 15), QPointF(15, 20)}));
        painter.drawPolyline(QPolygonF({QPointF(9, 20), QPointF(9, 15), QPointF(4, 15)}));
        break;
    case ViewerGlyph::close:
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case ViewerGlyph::share:
        painter.drawPolyline(QPolygonF({QPointF(8, 10), QPointF(5, 10), QPointF(5, 21), QPointF(19, 21),
                                        QPointF(19, 10), QPointF(16, 10)}));
        painter.drawLine(QPointF(12, 3), QPointF(12, 15));
        painter.drawPolyline(QPolygonF({QPointF(8, 7), QPointF(12, 3), QPointF(16, 7)}));
        break;
    case ViewerGlyph::list:
        for (double y : {6.0, 12.0, 18.0}) {
            // A point takes its size from the pen: width 2 with a round cap gives a dot 2 units
            // across, where a flat cap would give a square.
            painter.drawPoint(QPointF(4.5, y));
            painter.drawLine(QPointF(9, y), QPointF(20, y));
        }
        break;
    case ViewerGlyph::moreHorizontal:
        // Without the outline each dot keeps its radius of 2; the 2-unit pen would add 1 unit all
        // round and make it 3.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (double x : {5.0, 12.0, 19.0}) {
            painter.drawEllipse(QPointF(x, 12), 2, 2);
        }
        break;
    }
    // Gives the caller back its own transform, pen, brush and render hints, including the brush
    // changes made by single glyphs.
    painter.restore();
}

QPixmap viewerGlyphPixmap(ViewerGlyph glyph, int size, const QColor &color, qreal devicePixelRatio)
{
    // The backing store is in device pixels: size 24 at a ratio of 1.5 gives 36 by 36 pixels,
    // while drawing below still uses 0 to 24.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, so it must be cleared before the strokes are blended
    // onto it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintViewerGlyph(painter, glyph, QRectF(0, 0, size, size), color);
    return pixmap;
}

} // namespace vardek::pdf
