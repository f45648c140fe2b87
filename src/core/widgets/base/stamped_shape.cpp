/*
 * Draws a shape by copying it from a small cached picture instead of filling it again.
 * paintStamped decides whether the painter allows a pixel copy, has axisFor split each axis into
 * two fixed ends and one repeatable line, makes the picture if the cache lacks it, and copies up
 * to nine pieces in device pixels. The stretched length is not part of the key, so long and short
 * boxes can share one picture. Cases that do not qualify go through paintDirectly.
 */
#include "core/widgets/base/stamped_shape.h"

#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace vardek {

namespace {

// A picture is kept for edges at whole sixteenths of a device pixel.
constexpr double kSteps = 16;

// Rounds to the nearest sixteenth, which moves an edge by 1/32 at most: 10.3 becomes 165 / 16 =
// 10.3125.
double quantised(double value)
{
    return std::round(value * kSteps) / kSteps;
}

// One axis of a picture, in device pixels: the picture is copied from `origin` on, its line
// `middle` (straight: one colour all along) repeated `stretch` more times.
struct Axis {
    int origin = 0;
    int length = 0;
    int middle = 0;
    int stretch = 0;
    double boxStart = 0;
    double boxLength = 0;
    int kept = 0;
    int fractionLo = 0;
    int fractionHi = 0;

    // The three parts along this axis: picture start, length, target start, target length.
    std::array<std::array<int, 4>, 3> parts() const
    {
        return {{{0, middle, origin, middle},
                 {middle, 1, origin + middle, 1 + stretch},
                 {middle + 1, length - middle - 1, origin + middle + 1 + stretch, length - middle - 1}}};
    }
};

// `lo` and `hi` are the box's edges, the rest how far the paint reaches out and the corners in.
Axis axisFor(double lo, double hi, double reachLo, double reachHi, double cornerLo, double cornerHi, double minimum)
{
    lo = quantised(lo);
    hi = quantised(hi);
    const int wholeLo = int(std::floor(lo));
    const int wholeHi = int(std::floor(hi));
    const double fractionLo = lo - wholeLo;
    const double fractionHi = hi - wholeHi;
    const int padLo = int(std::ceil(reachLo)) + 1;
    const int padHi = int(std::ceil(reachHi)) + 1;
    const int span = wholeHi - wholeLo;
    // Room for both corners and one straight line between them, and no less than the minimum.
    const int least = std::max(int(std::ceil(fractionLo + cornerLo)) + int(std::ceil(cornerHi)) + 2, int(std::ceil(minimum)) + 1);
    Axis axis;
    // Edges 10.3125 and 50.5 with corners of 8 and no reach or minimum give a span of 40 and a
    // least of 9 + 8 + 2 = 19, so 19 pixels are kept and 21 stretched. The picture is then 22 long
    // with its middle at 10, and the copy covers device pixels 9 to 51. When the span is no longer
    // than least, nothing is stretched and the picture holds the whole box.
    axis.kept = std::min(span, least);
    axis.stretch = span - axis.kept;
    axis.boxStart = padLo + fractionLo;
    axis.boxLength = axis.kept + fractionHi - fractionLo;
    axis.length = padLo + axis.kept + 1 + padHi;
    // In a short box the corner can reach past the picture; the clamp keeps the middle inside it,
    // and an end part may then be empty.
    axis.middle = std::clamp(padLo + int(std::ceil(fractionLo + cornerLo)), 0, axis.length - 1);
    axis.origin = wholeLo - padLo;
    axis.fractionLo = int(std::lround(fractionLo * kSteps));
    axis.fractionHi = int(std::lround(fractionHi * kSteps));
    return axis;
}

QCache<QString, QImage> &pictures()
{
    // The views paint on the interface thread only. Pictures are a few kilobytes each.
    static QCache<QString, QImage> cache(4096);
    return cache;
}

void paintDirectly(QPainter &painter, const QRectF &box, const StampedShape &shape)
{
    painter.save();
    painter.translate(box.topLeft());
    shape.paint(painter, box.size());
    painter.restore();
}

} // namespace

QString stampKey(const std::optional<QColor> &colour)
{
    return colour ? QString::number(colour->rgba(), 16) : QStringLiteral("-");
}

void paintStamped(QPainter &painter, const QRectF &box, const StampedShape &shape, const QColor &background)
{
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    // The copied pixels are opaque and lie on the device grid, so the scale must be positive and
    // equal on both axes, and nothing may blend or cut them.
    const bool exact = painter.device() && device.type() <= QTransform::TxScale && scale > 0 && device.m22() == scale
                       && painter.opacity() >= 1 && !painter.hasClipping()
                       && painter.compositionMode() == QPainter::CompositionMode_SourceOver && background.alpha() == 255
                       && box.width() > 0 && box.height() > 0;
    if (!exact) {
        paintDirectly(painter, box, shape);
        return;
    }
    const QPointF from = device.map(box.topLeft());
    const QPointF to = device.map(box.bottomRight());
    const Axis x = axisFor(from.x(), to.x(), shape.outside.left() * scale, shape.outside.right() * scale,
                           shape.corners.left() * scale, shape.corners.right() * scale, shape.minimum.width() * scale);
    const Axis y = axisFor(from.y(), to.y(), shape.outside.top() * scale, shape.outside.bottom() * scale,
                           shape.corners.top() * scale, shape.corners.bottom() * scale, shape.minimum.height() * scale);
    // A box whose two edges fall within one device pixel, such as 10.25 to 10.75, has nothing to
    // keep.
    if (x.kept <= 0 || y.kept <= 0) {
        paintDirectly(painter, box, shape);
        return;
    }

    // The shape's outside, corners and minimum are not in this text although they affect the
    // picture, so shapes that differ in them need different shape.key values.
    const QString key = shape.key + QLatin1Char('\x1f') + stampKey(background) + QLatin1Char('\x1f')
                        + QString::number(scale) + QLatin1Char('\x1f') + QString::number(x.kept) + QLatin1Char(',')
                        + QString::number(x.fractionLo) + QLatin1Char(',') + QString::number(x.fractionHi) + QLatin1Char('\x1f')
                        + QString::number(y.kept) + QLatin1Char(',') + QString::number(y.fractionLo) + QLatin1Char(',')
                        + QString::number(y.fractionHi);
    const QImage *picture = pictures().object(key);
    if (!picture) {
        auto *made = new QImage(x.length, y.length, QImage::Format_RGB32);
        made->fill(background);
        {
            QPainter stamp(made);
            stamp.setRenderHints(painter.renderHints());
            stamp.translate(x.boxStart, y.boxStart);
            stamp.scale(scale, scale);
            shape.paint(stamp, QSizeF(x.boxLength / scale, y.boxLength / scale));
        }
        // The cache owns the picture from here and counts its cost in kibibytes, at least 1,
        // against the limit of 4096.
        pictures().insert(key, made, int(made->sizeInBytes() / 1024) + 1);
        picture = pictures().object(key);
    }

    const double ratio = painter.device()->devicePixelRatioF();
    painter.save();
    painter.resetTransform();
    // Smoothing would blend the repeated line with its neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const auto &column : x.parts()) {
        for (const auto &row : y.parts()) {
            if (column[1] <= 0 || row[1] <= 0) {
                continue;
            }
            // After the reset the painter still applies the device pixel ratio, so device pixels
            // are divided by it: pixel 30 at a ratio of 2 is 15.
            const QRectF target(column[2] / ratio, row[2] / ratio, column[3] / ratio, row[3] / ratio);
            painter.drawImage(target, *picture, QRectF(column[0], row[0], column[1], row[1]));
        }
    }
    painter.restore();
}

} // namespace vardek
