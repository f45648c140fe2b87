/*
 * Computes which part of an image is drawn and where, either fitting all of it or cropping it to
 * the box's proportions.
 */
#include "core/images/image_fit.h"

namespace vardek {

ImagePlacement placeImage(const QSizeF &image, const QRectF &box, ImageFit fit)
{
    if (image.isEmpty() || box.isEmpty()) {
        return {};
    }
    const QRectF whole(QPointF(0, 0), image);
    if (fit == ImageFit::contain) {
        const QSizeF size = image.scaled(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(box.center());
        return {whole, target};
    }
    // The largest part of the image with the box's proportions, centred.
    const QSizeF size = box.size().scaled(image, Qt::KeepAspectRatio);
    // A 400x300 image in a 100x100 box gives a 300x300 source starting at x = 50.
    QRectF source(QPointF(0, 0), size);
    source.moveCenter(whole.center());
    return {source, box};
}

} // namespace vardek
