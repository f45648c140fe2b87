/*
 * Converts between PDF page units, whose y axis points up, and the page's rectangle on screen,
 * whose y axis points down. Points are first turned by the page's quarter turns, then scaled and
 * flipped. toScreen, transform and toPdf spell out the same mapping separately, so a change to one
 * rotation case must be made in all three.
 */
#include "features/pdf_annotations/presentation/painting/page_mapping.h"

#include <algorithm>

namespace vardek::pdf_annotations {

// The double remainder brings negative turns into 0 … 3: −1 becomes 3. The scale comes from the
// height alone and serves both axes.
PageMapping::PageMapping(const QRectF &pageRect, const PdfPageInfo &page)
    : rect_(pageRect),
      width_(page.width),
      height_(page.height),
      rotation_(((page.rotation % 4) + 4) % 4),
      k_(page.height > 0 ? pageRect.height() / page.height : 0)
{
}

QPointF PageMapping::toScreen(QPointF p) const
{
    double x = p.x();
    double y = p.y();
    switch (rotation_) {
    case 1: x = p.y(); y = height_ - p.x(); break;
    case 2: x = width_ - p.x(); y = height_ - p.y(); break;
    case 3: x = width_ - p.y(); y = p.x(); break;
    default: break;
    }
    return {rect_.left() + x * k_, rect_.top() + (height_ - y) * k_};
}

// Turns and the y flip can swap the corners, so they are sorted again.
QRectF PageMapping::toScreen(const PdfHighlightRect &rect) const
{
    const QPointF a = toScreen(QPointF(rect.left, rect.top));
    const QPointF b = toScreen(QPointF(rect.right, rect.bottom));
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QTransform PageMapping::transform() const
{
    const double k = k_;
    const double left = rect_.left();
    const double top = rect_.top();
    switch (rotation_) {
    case 1: return QTransform(0, k, k, 0, left, top);
    case 2: return QTransform(-k, 0, 0, k, left + k * width_, top);
    case 3: return QTransform(0, -k, -k, 0, left + k * width_, top + k * height_);
    default: return QTransform(k, 0, 0, -k, left, top + k * height_);
    }
}

QPointF PageMapping::toPdf(QPointF screen) const
{
    // A page without height has scale 0 and no inverse.
    if (k_ <= 0) {
        return {};
    }
    const double xt = (screen.x() - rect_.left()) / k_;
    const double yt = height_ - (screen.y() - rect_.top()) / k_;
    switch (rotation_) {
    case 1: return {height_ - yt, xt};
    case 2: return {width_ - xt, height_ - yt};
    case 3: return {yt, width_ - xt};
    default: return {xt, yt};
    }
}

} // namespace vardek::pdf_annotations
