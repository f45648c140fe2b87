#pragma once

// The geometry and input rules of the secure document viewer, as pure functions and small value
// types so that they are tested without a document: page layout and margins, zoom limits, the
// scroll range, the edge scrollbar, the desktop pan tracker and the coast (fling) that follows
// it, the document-edge test, and the click chain of multi-click selection.
//
// Document coordinates are PDF units at zoom 1 in the column of pages; the view shows the part
// from `offset` (its top-left corner) at `zoom` screen pixels per unit.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <optional>

namespace vardek::pdf {

// 16 below 600 px of window width, 48 below 840, else 180.
double documentMargin(double windowWidth);

constexpr double kPageGap = 12;
constexpr double kMaxZoom = 5.0;
constexpr double kMinZoomFloor = 0.1;

struct PdfDocumentLayout {
    QList<QRectF> pageRects; // document coordinates, zoom 1
    QSizeF documentSize;
};

// One centred column: widest page + 2 × margin wide; the first page's top at 12, a gap of 12
// after every page; the document ends 12 below the last page.
PdfDocumentLayout documentPageLayout(const QList<QSizeF> &pageSizes, double margin);

// (view width − 2 × margin) ÷ page width; none when that is not positive.
std::optional<double> fitWidthZoom(double viewWidth, double margin, double pageWidth);

struct ZoomLimits {
    double min = kMinZoomFloor;
    double max = kMaxZoom;
    double clamp(double zoom) const;
};

// The lower limit is the smaller of the zoom at which the document covers the view and the zoom at
// which the page with its margins fits whole, never below 0.1; the upper is 5. When the lower
// limit would exceed 5 (tiny pages in a big view) it is 5: the limits never invert.
ZoomLimits zoomLimits(QSizeF viewSize, QSizeF documentSize, QSizeF pageSize, double margin);

// The zoom a view opens a document at: the first page fitted to the view's width (1 when it
// cannot be), within the zoom limits of that page.
double fitWidthInitialZoom(QSizeF viewSize, double margin, const PdfDocumentLayout &layout);

// The largest page image rendered, in pixels (a page at zoom 5 on a 2× screen stays under it).
constexpr std::int64_t kMaxImagePixels = 40LL * 1000 * 1000;

// The pixels of the image of a page shown `shown` view pixels large on a screen of `dpr` device
// pixels per view pixel: whole device pixels rounded up, shrunk in proportion to stay within
// kMaxImagePixels.
QSize pageImagePixels(QSizeF shown, double dpr);

// The pixels of the first page's image in a view of viewSize that opens a document of pageCount
// pages, before any page but the first is loaded (each stands at the first one's size).
QSize openingImagePixels(int pageCount, QSizeF firstPage, double margin, QSizeF viewSize, double dpr);

// The allowed top-left corner of the view (document coordinates) for a wanted one. Along an axis
// where the document is at least as large as the view the offset stays within 0 .. size − visible;
// where it is smaller the document is centred horizontally and kept at the top vertically (the
// range would invert, so it is not clamped).
QPointF clampOffset(QPointF wanted, QSizeF viewSize, QSizeF documentSize, double zoom);

// The edge scrollbar (all in view pixels); none when nothing can scroll.
struct EdgeScrollbarGeometry {
    double thumbTop = 0;
    double thumbHeight = 0;
    double track = 1;
    double scrollRange = 0; // document units
};
// Thumb height = visible ÷ document × view height, at least 32 and at most the view's height (a
// view shorter than 32 px gets a thumb of its own height); track = max(view − thumb, 1).
std::optional<EdgeScrollbarGeometry> edgeScrollbar(double viewHeight, double visibleHeight, double documentHeight,
                                                   double scrollOffset);
// The document y at the view's top after a jump to p (px from the top) with grab offset g.
double edgeScrollbarJump(const EdgeScrollbarGeometry &geometry, double p, double g);

// Samples of wheel and trackpad movement over the last 100 ms (times in microseconds).
class DesktopPanTracker {
public:
    void start(std::int64_t nowUs);
    void reset(std::int64_t nowUs);
    void record(QPointF delta, std::int64_t nowUs);
    // Pixels per second over the kept samples; zero with fewer than two or a span under 8 ms.
    QPointF velocity() const;
    int count() const { return count_; }

private:
    struct Sample {
        QPointF delta;
        std::int64_t us;
    };
    QList<Sample> samples_;
    std::optional<std::int64_t> last_;
    int count_ = 0;
    std::int64_t origin_ = 0;
    bool running_ = false;
};

// The coast's starting velocity: none below 50 px/s; else × 0.78, at most 4,000 long, and only
// the dominant axis (vertical on a tie).
std::optional<QPointF> coastVelocity(QPointF trackerVelocity);

// A friction fling from 0 at a speed, slowing by the drag factor 0.018 per second: position
// v × (0.018^t − 1) ÷ ln 0.018; it ends when the speed falls below 1 px/s.
class FlingSimulation {
public:
    static constexpr double kFriction = 0.018;
    explicit FlingSimulation(double velocity);
    double position(double seconds) const;
    double duration() const { return duration_; }

private:
    double velocity_;
    double duration_;
};

// Whether a pan by delta would push past the document's edge (12 is the gap above the first and
// below the last page).
bool hitDocumentEdge(QPointF delta, const QRectF &visibleRect, QSizeF documentSize);

// The click chain: a click within 500 ms and 22 px of the previous one continues the chain.
class ClickChain {
public:
    static constexpr std::int64_t kChainMs = 500;
    static constexpr double kChainDistance = 22;
    static constexpr double kDragDistance = 18;

    // Registers a click and gives its count in the chain (1 for a first click).
    int click(QPointF globalPosition, std::int64_t nowMs);
    void reset();
    int count() const { return count_; }

private:
    int count_ = 0;
    std::optional<QPointF> lastPosition_;
    std::optional<std::int64_t> lastMs_;
};

} // namespace vardek::pdf
