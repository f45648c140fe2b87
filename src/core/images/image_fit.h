#pragma once

// Where an image goes inside a box.

#include <QRectF>
#include <QSizeF>

namespace vardek {

enum class ImageFit {
    // Fills the box, cropping the image's overflow equally on both sides.
    cover,
    // The whole image, as large as fits, centred; the rest of the box stays empty.
    contain,
};

struct ImagePlacement {
    // The part of the image that is drawn (image pixels).
    QRectF source;
    // Where it is drawn (box coordinates).
    QRectF target;
};

// An empty image or box gives empty rectangles.
ImagePlacement placeImage(const QSizeF &image, const QRectF &box, ImageFit fit);

} // namespace vardek
