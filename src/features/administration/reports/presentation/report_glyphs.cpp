/*
 * Draws small line icons with QPainter and returns each as a QIcon holding two sizes.
 * reportGlyph() prepares a transparent pixmap per size and scales the painter, so drawGlyph() can
 * use one set of coordinates for both. A new enum value needs its own case in the switch, or its
 * icon stays blank.
 */
#include "features/administration/reports/presentation/report_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vardek::admin_reports {

namespace {

// Drawn on a 24 × 24 grid.
void drawGlyph(QPainter &painter, ReportGlyph glyph)
{
    // The pen scales with the painter: 2 units are 2 px wide in the 24 px pixmap and 4 px in the
    // 48 px one.
    QPen pen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ReportGlyph::calendar:
    case ReportGlyph::event:
        painter.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
        painter.drawLine(QPointF(4, 10), QPointF(20, 10));
        painter.drawLine(QPointF(8, 3), QPointF(8, 6));
        painter.drawLine(QPointF(16, 3), QPointF(16, 6));
        // The two date glyphs share the sheet, its header line and its rings; the filled square
        // for a day is what tells them apart.
        if (glyph == ReportGlyph::event) {
            painter.setBrush(Qt::black);
            painter.drawRect(QRectF(13, 13, 4, 4));
        }
        break;
    case ReportGlyph::course:
        // An open book: two pages meeting at the spine.
        painter.drawPolygon(QPolygonF({QPointF(12, 7), QPointF(8, 5), QPointF(3, 5), QPointF(3, 18), QPointF(8, 18),
                                       QPointF(12, 20), QPointF(16, 18), QPointF(21, 18), QPointF(21, 5), QPointF(16, 5)}));
        painter.drawLine(QPointF(12, 7), QPointF(12, 20));
        break;
    case ReportGlyph::expandMore:
        painter.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
        break;
    case ReportGlyph::upload:
        painter.drawLine(QPointF(12, 16), QPointF(12, 4));
        painter.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        painter.drawLine(QPointF(5, 20), QPointF(19, 20));
        break;
    case ReportGlyph::download:
        painter.drawLine(QPointF(12, 4), QPointF(12, 16));
        painter.drawPolyline(QPolygonF({QPointF(7, 11), QPointF(12, 16), QPointF(17, 11)}));
        painter.drawLine(QPointF(5, 20), QPointF(19, 20));
        break;
    }
}

} // namespace

QIcon reportGlyph(ReportGlyph glyph)
{
    QIcon icon;
    for (const int size : {24, 48}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined content, so it is cleared before anything is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 24.0, size / 24.0);
        drawGlyph(painter, glyph);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vardek::admin_reports
