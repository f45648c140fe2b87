#include "features/murvex/presentation/chat/speech_bubble.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

namespace vardek::murvex {

QPainterPath speechBubblePath(QSizeF size, bool outgoing)
{
    constexpr double r = 12;
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    if (w < 36 || h < 22) {
        path.addRoundedRect(QRectF(0, 0, w, h), r, r);
        return path;
    }
    const double t = h >= 32 ? 9 : 0.32 * h;
    path.moveTo(r, 0);
    path.lineTo(w - r, 0);
    path.quadTo(w, 0, w, r);
    path.lineTo(w, h - t);
    path.cubicTo(w, h - 0.22 * t, w + 2.7, h - 4.2, w + 4.6, h - 2.6);
    path.cubicTo(w + 6.35, h - 1.7, w + 0.4, h, w - 3, h);
    path.lineTo(r, h);
    path.quadTo(0, h, 0, h - r);
    path.lineTo(0, r);
    path.quadTo(0, 0, r, 0);
    path.closeSubpath();
    if (!outgoing) {
        // Mirrored about the box's vertical centre: x becomes w - x.
        path = QTransform(-1, 0, 0, 1, w, 0).map(path);
    }
    return path;
}

StampedShape SpeechBubblePainter::stamp() const
{
    StampedShape shape;
    shape.key = QStringLiteral("speech-bubble ") + stampKey(fill) + QLatin1Char(outgoing ? 'o' : 'i') + stampKey(borderColor)
                + QLatin1Char('/') + QString::number(borderWidth) + QLatin1Char(' ') + stampKey(shadowColor);
    // The tail reaches 6.35 beyond its side, the shadow 1.5 below, the pen half its width out.
    const double pen = borderColor ? borderWidth / 2 : 0;
    const double tail = 6.35 + pen;
    shape.outside = QMarginsF((outgoing ? 0 : tail) + pen, pen, (outgoing ? tail : 0) + pen, 1.5 + pen);
    // The corners' radius, the tail's 9 up its side and 3 along the bottom within it.
    shape.corners = QMarginsF(12 + pen, 12 + pen, 12 + pen, 12 + pen);
    // Smaller bubbles get a shorter tail or none.
    shape.minimum = QSizeF(36, 32);
    shape.paint = [copy = *this](QPainter &painter, QSizeF size) { copy.paint(painter, size); };
    return shape;
}

void SpeechBubblePainter::paint(QPainter &painter, QSizeF size) const
{
    const QPainterPath path = speechBubblePath(size, outgoing);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (shadowColor && fill.alpha() > 0) {
        // A soft 1 px drop: the blur of sigma 0.5 is approximated by a half-transparent ring.
        QColor soft = *shadowColor;
        soft.setAlphaF(soft.alphaF() * 0.5);
        painter.setBrush(soft);
        painter.drawPath(path.translated(0, 1.5));
        painter.setBrush(*shadowColor);
        painter.drawPath(path.translated(0, 1));
    }
    painter.setBrush(fill);
    painter.drawPath(path);
    if (borderColor && borderWidth > 0) {
        QPen pen(*borderColor, borderWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace vardek::murvex
