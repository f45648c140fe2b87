/*
 * Computes where pages lie, how far the view may zoom and scroll, and how pointer movement becomes
 * coasting and multi-clicks. The page layout comes first: its document size feeds the zoom limits,
 * the opening zoom and the offset range. For movement, DesktopPanTracker yields a velocity,
 * coastVelocity damps it and reduces it to one axis, and FlingSimulation turns such a speed into
 * positions over time. Only the tracker and ClickChain change after construction, and both take
 * the current time from the caller instead of reading a clock.
 */
#include "pdf/pdf_view_rules.h"

#include <algorithm>
#include <cmath>

#include <QLineF>

namespace vardek::pdf {

// The limits belong to the wider class: exactly 600 gives 48 and exactly 840 gives 180.
double documentMargin(double windowWidth)
{
    if (windowWidth < 600) {
        return 16;
    }
    if (windowWidth < 840) {
        return 48;
    }
    return 180;
}

// Pages of 600 × 800 and 400 × 800 with margin 48 make a column 696 wide. They start at (48, 12)
// and (148, 824), and the document is 1636 high.
PdfDocumentLayout documentPageLayout(const QList<QSizeF> &pageSizes, double margin)
{
    PdfDocumentLayout layout;
    double widest = 0;
    for (const QSizeF &size : pageSizes) {
        widest = std::max(widest, size.width());
    }
    const double column = widest + 2 * margin;
    double y = kPageGap;
    for (const QSizeF &size : pageSizes) {
        layout.pageRects.append(QRectF((column - size.width()) / 2, y, size.width(), size.height()));
        y += size.height() + kPageGap;
    }
    // y already includes the gap below the last page. Without pages the height is 0 rather than
    // one gap, so zoomLimits sees an empty document.
    layout.documentSize = QSizeF(column, pageSizes.isEmpty() ? 0 : y);
    return layout;
}

std::optional<double> fitWidthZoom(double viewWidth, double margin, double pageWidth)
{
    // Tested before the division. The second test below catches a view no wider than its two
    // margins.
    if (pageWidth <= 0) {
        return std::nullopt;
    }
    const double zoom = (viewWidth - 2 * margin) / pageWidth;
    if (zoom <= 0) {
        return std::nullopt;
    }
    return zoom;
}

double ZoomLimits::clamp(double zoom) const
{
    return std::min(std::max(zoom, min), max);
}

// For ten 600 × 800 pages with margin 180 in a 1000 × 800 view, covering needs about 1.04 and
// fitting a whole page about 0.69, so the lower limit is 0.69.
ZoomLimits zoomLimits(QSizeF viewSize, QSizeF documentSize, QSizeF pageSize, double margin)
{
    ZoomLimits limits;
    // Empty sizes would divide by zero below; the default limits of 0.1 to 5 are returned instead.
    if (viewSize.isEmpty() || documentSize.isEmpty() || pageSize.isEmpty()) {
        return limits;
    }
    const double cover = std::max(viewSize.width() / documentSize.width(), viewSize.height() / documentSize.height());
    const double fit = std::min(viewSize.width() / (pageSize.width() + 2 * margin),
                                viewSize.height() / (pageSize.height() + 2 * margin));
    limits.min = std::min(std::max(std::min(cover, fit), kMinZoomFloor), kMaxZoom);
    return limits;
}

// Only the first page decides the fit, even when a later page is wider.
double fitWidthInitialZoom(QSizeF viewSize, double margin, const PdfDocumentLayout &layout)
{
    if (layout.pageRects.isEmpty()) {
        return 1;
    }
    const QSizeF firstPage = layout.pageRects.first().size();
    const double fit = fitWidthZoom(viewSize.width(), margin, firstPage.width()).value_or(1);
    return zoomLimits(viewSize, layout.documentSize, firstPage, margin).clamp(fit);
}

QSize pageImagePixels(QSizeF shown, double dpr)
{
    QSize pixels(static_cast<int>(std::ceil(shown.width() * dpr)), static_cast<int>(std::ceil(shown.height() * dpr)));
    // Computed in double because the product of two large ints could overflow.
    const double area = static_cast<double>(pixels.width()) * pixels.height();
    if (area > static_cast<double>(kMaxImagePixels)) {
        const double shrink = std::sqrt(static_cast<double>(kMaxImagePixels) / area);
        // Both sides scale by the square root of the excess and are then truncated, so rounding
        // cannot lift the area over the limit again. 10000 × 8000 becomes 7071 × 5656, just under
        // 40 million.
        pixels = QSize(static_cast<int>(pixels.width() * shrink), static_cast<int>(pixels.height() * shrink));
    }
    return pixels;
}

// Goes through the same layout and zoom functions as the real opening. The page count matters
// because the document's height enters the lower zoom limit.
QSize openingImagePixels(int pageCount, QSizeF firstPage, double margin, QSizeF viewSize, double dpr)
{
    if (pageCount <= 0 || firstPage.isEmpty() || viewSize.isEmpty()) {
        return {};
    }
    const PdfDocumentLayout layout = documentPageLayout(QList<QSizeF>(pageCount, firstPage), margin);
    return pageImagePixels(layout.pageRects.first().size() * fitWidthInitialZoom(viewSize, margin, layout), dpr);
}

// A view 800 px wide at zoom 2 shows 400 units, so x stays within 0..600 in a document 1000 wide.
QPointF clampOffset(QPointF wanted, QSizeF viewSize, QSizeF documentSize, double zoom)
{
    if (zoom <= 0) {
        return wanted;
    }
    const double visibleWidth = viewSize.width() / zoom;
    const double visibleHeight = viewSize.height() / zoom;
    QPointF result = wanted;
    if (documentSize.width() >= visibleWidth) {
        result.setX(std::min(std::max(wanted.x(), 0.0), documentSize.width() - visibleWidth));
    } else {
        // The offset is negative here: a document 300 wide in 400 visible units gives −50, which
        // leaves 50 units free on each side.
        result.setX((documentSize.width() - visibleWidth) / 2);
    }
    if (documentSize.height() >= visibleHeight) {
        result.setY(std::min(std::max(wanted.y(), 0.0), documentSize.height() - visibleHeight));
    } else {
        result.setY(0);
    }
    return result;
}

std::optional<EdgeScrollbarGeometry> edgeScrollbar(double viewHeight, double visibleHeight, double documentHeight,
                                                   double scrollOffset)
{
    // An overflow of half a unit or less gets no scrollbar.
    if (viewHeight <= 0 || documentHeight <= visibleHeight + 0.5) {
        return std::nullopt;
    }
    const double range = documentHeight - visibleHeight;
    if (range <= 0) {
        return std::nullopt;
    }
    EdgeScrollbarGeometry geometry;
    // View and visible height 600 with a document of 6000 give a thumb of 60 and a track of 540;
    // offset 2700 of 5400 puts the thumb at 270. The cap to the view's height is applied last, so
    // it wins over the minimum of 32.
    geometry.thumbHeight = std::min(std::max(visibleHeight / documentHeight * viewHeight, 32.0), viewHeight);
    // At least 1, because edgeScrollbarJump divides by it even when the thumb fills the view.
    geometry.track = std::max(viewHeight - geometry.thumbHeight, 1.0);
    const double fraction = std::min(std::max(scrollOffset / range, 0.0), 1.0);
    geometry.thumbTop = fraction * geometry.track;
    geometry.scrollRange = range;
    return geometry;
}

// The inverse of thumbTop: p − g is where the thumb's top would be. In a 540 track with range
// 5400, p 290 and g 20 give 2700.
double edgeScrollbarJump(const EdgeScrollbarGeometry &geometry, double p, double g)
{
    const double fraction = std::min(std::max((p - g) / geometry.track, 0.0), 1.0);
    return fraction * geometry.scrollRange;
}

// Keeps the samples when the last movement was under 80 ms ago, so movements in quick succession
// build up one velocity; otherwise it starts afresh.
void DesktopPanTracker::start(std::int64_t nowUs)
{
    if (!running_) {
        running_ = true;
        origin_ = nowUs;
    }
    const bool fresh = last_ && (nowUs - origin_) - *last_ < 80000;
    if (!fresh) {
        reset(nowUs);
    }
}

// Sample times are relative to origin_, so they must be dropped whenever it moves.
void DesktopPanTracker::reset(std::int64_t nowUs)
{
    samples_.clear();
    last_.reset();
    count_ = 0;
    origin_ = nowUs;
    running_ = true;
}

// Also works without a preceding start(): the first record then sets the origin.
void DesktopPanTracker::record(QPointF delta, std::int64_t nowUs)
{
    if (!running_) {
        running_ = true;
        origin_ = nowUs;
    }
    const std::int64_t now = nowUs - origin_;
    last_ = now;
    ++count_;
    samples_.append(Sample{delta, now});
    // A sample exactly 100 ms old is kept. count_ is not reduced here, so it counts all records
    // since the last reset.
    samples_.removeIf([now](const Sample &s) { return s.us < now - 100000; });
}

// Takes no current time: old samples expire only when another is recorded or the tracker is reset.
// Deltas of 10 at 0, 10 and 20 ms give 30 ÷ 0.02 = 1500 px/s.
QPointF DesktopPanTracker::velocity() const
{
    if (samples_.size() < 2) {
        return {};
    }
    const std::int64_t span = samples_.last().us - samples_.first().us;
    // A very short span would blow up the quotient below.
    if (span < 8000) {
        return {};
    }
    QPointF sum;
    for (const Sample &s : samples_) {
        sum += s.delta;
    }
    return sum / (static_cast<double>(span) / 1e6);
}

// (300, 400) has length 500, is damped to (234, 312) and becomes (0, 312). The threshold of 50
// applies to the undamped speed.
std::optional<QPointF> coastVelocity(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    if (length < 50) {
        return std::nullopt;
    }
    v *= 0.78;
    const double scaled = std::hypot(v.x(), v.y());
    // The cap acts on the full vector before an axis is dropped, so a diagonal throw ends below
    // 4000: (6000, 8000) gives (0, 3200).
    if (scaled > 4000) {
        v *= 4000 / scaled;
    }
    if (std::abs(v.y()) >= std::abs(v.x())) {
        v.setX(0);
    } else {
        v.setY(0);
    }
    return v;
}

// Solves speed × 0.018^t = 1 for t; a speed of 1000 lasts about 1.72 s. Speeds up to 1 are set to
// 0 because the formula would turn negative, or fail for zero.
FlingSimulation::FlingSimulation(double velocity) : velocity_(velocity)
{
    const double speed = std::abs(velocity);
    duration_ = speed <= 1 ? 0 : std::log(1.0 / speed) / std::log(kFriction);
}

double FlingSimulation::position(double seconds) const
{
    // Past the end the position stays at its final value, about 249 px for a speed of 1000.
    const double t = std::min(seconds, duration_);
    return velocity_ * (std::pow(kFriction, t) - 1) / std::log(kFriction);
}

// A positive delta moves towards the start of the document, a negative one towards its end.
// Components within ±1 are ignored, and one axis at its edge is enough even if the other could
// still move.
bool hitDocumentEdge(QPointF delta, const QRectF &visible, QSizeF documentSize)
{
    if (delta.y() > 1 && visible.top() <= kPageGap) {
        return true;
    }
    if (delta.y() < -1 && visible.bottom() >= documentSize.height() - kPageGap) {
        return true;
    }
    if (delta.x() > 1 && visible.left() <= 0) {
        return true;
    }
    if (delta.x() < -1 && visible.right() >= documentSize.width()) {
        return true;
    }
    return false;
}

// Compares with the previous click, not the first of the chain. Clicks in one place at 0, 400 and
// 800 ms count 1, 2, 3, and one at 1301 ms starts again at 1. The count has no upper bound.
int ClickChain::click(QPointF position, std::int64_t nowMs)
{
    const bool continues = lastPosition_ && lastMs_ && nowMs - *lastMs_ <= kChainMs
                           && QLineF(*lastPosition_, position).length() <= kChainDistance;
    count_ = continues ? count_ + 1 : 1;
    lastPosition_ = position;
    lastMs_ = nowMs;
    return count_;
}

// Clearing the position and time as well makes the next click count as 1, however soon it comes.
void ClickChain::reset()
{
    count_ = 0;
    lastPosition_.reset();
    lastMs_.reset();
}

} // namespace vardek::pdf
