/*
 * Draws the field icons as strokes and fills on a 24 by 24 grid that is mapped onto the target
 * box. Each case sets its own pen and brush, so a new glyph has to do the same. The painter's
 * state is saved before and restored after.
 */
#include "core/widgets/fields/select_field_glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vardek {

void paintFieldGlyph(QPainter &painter, FieldGlyph glyph, const QRectF &box, const QColor &color)
{
    const qreal side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the square in the box: in a 40 by 24 box at the origin the side is 24 and the grid
    // starts at (8, 0).
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);

    // Widths are in grid units and scale too: 2.0 becomes 1.5 px in an 18 px box.
    QPen stroke(color, 2.0);
    stroke.setCapStyle(Qt::RoundCap);
    stroke.setJoinStyle(Qt::RoundJoin);

    switch (glyph) {
    case FieldGlyph::search:
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(10, 10), 6, 6);
        painter.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case FieldGlyph::dropDown: {
        QPainterPath triangle;
        triangle.moveTo(7.5, 10);
        triangle.lineTo(16.5, 10);
        triangle.lineTo(12, 14.5);
        triangle.closeSubpath();
        // The outline in the fill's colour is what rounds the triangle's corners.
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.drawPath(triangle);
        break;
    }
    case FieldGlyph::expandMore:
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(7, 9.5), QPointF(12, 14.5), QPointF(17, 9.5)}));
        break;
    case FieldGlyph::check:
        painter.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(5.5, 12.5), QPointF(10, 17), QPointF(18.5, 7.5)}));
        break;
    case FieldGlyph::radioChecked:
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        // Without this the ring's pen would also outline the dot and grow its radius from 5 to 6.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12, 12), 5, 5);
        break;
    case FieldGlyph::radioUnchecked:
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        break;
    }
    painter.restore();
}

} // namespace vardek
