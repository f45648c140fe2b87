#pragma once

// Antialiased shapes (bubbles, chips, circles) painted from a small picture of the shape.
//
// Qt's raster engine hands every antialiased fill of more than about a hundred spans to its thread
// pool and waits for it, so a bubble of a few lines costs thread wake-ups, which on a busy machine
// take longer than the fill. A stamped shape is painted once, on its opaque background, at the
// smallest size that holds its corners and at the same fractions of a pixel; every shape of that
// look is then copied from the picture: the corners as they are and the straight middle stretched
// (each of its rows and columns is one colour). The result matches painting the shape directly,
// its edges within 1/32 of a pixel.

#include <QColor>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace vardek {

struct StampedShape {
    // Everything the picture depends on besides the box's size (colours, pens, the kind of shape).
    QString key;
    // How far the paint reaches beyond the box (a shadow, a tail, half a pen).
    QMarginsF outside;
    // How far in from each side of the box the outline is not yet straight (the corners' radii).
    QMarginsF corners;
    // The smallest box the shape keeps these corners at; smaller boxes are painted whole.
    QSizeF minimum;
    // Paints the shape for a box of the given size with its top left at the origin.
    std::function<void(QPainter &, QSizeF)> paint;
};

// A colour as part of a key: its ARGB in hexadecimal, "-" for none.
QString stampKey(const std::optional<QColor> &colour);

// Paints `shape` for `box` (in the painter's coordinates). `background` must be the opaque colour
// already under the box and its margins. Where a picture would not be exact (a painter that
// rotates, shears or scales unevenly, partial opacity, a clip, a composition mode other than
// source-over, a translucent background) the shape is painted directly.
void paintStamped(QPainter &painter, const QRectF &box, const StampedShape &shape, const QColor &background);

} // namespace vardek
