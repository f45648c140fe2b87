#pragma once

// The stored marks of one page, painted into a layer and put on the page at every frame.
//
// Every mark is drawn either multiplied into the page (a marker) or over it with an alpha (ink,
// note markers), so what the marks make of a page pixel p is, for each colour channel,
// p × a + b, with a and b fixed by the marks alone. The layer is painted twice, over white paper
// (W = a + b) and over black paper (B = b); a frame multiplies the page by a = W − B and adds b.
// The page itself is not needed, and the result is the direct painting's to within rounding.
//
// Keeping W and B lets a change of the marks be painted into the layer in place: marks added at
// the end of the page's list are painted over both (a mark over the layer is a mark over its
// result), and where marks were removed, changed or reordered, only that part of the layer (the
// marks' bounds) is cleared and painted again. Both give the pixels of a layer painted anew.
//
// A new layer is made when the page's size on screen (zoom), the device pixel ratio or the page's
// position within a device pixel changes, or the view nears the edge of the painted region (a
// margin around the view). Layers are made off the paint path, on one worker thread, which also
// makes the marks that were never made (a stroke's outline), spread over the free threads of the
// pool. While an earlier layer of the page exists, it is put on the page meanwhile, scaled to the
// page's new size; when the new one is ready the owner is told (setLayerReadyCallback) and the
// next frame puts it on. The page's first layer covers the view alone, so that it comes soon (the
// margin follows); until it comes, the marks are painted directly when they are few, made and
// small (and then in every frame until the layer is put on, so that they never go once shown),
// otherwise not at all: never some of them. Only another rotation, where nothing can stand in for
// the marks shown, makes the layer in the frame. A painter with more than a translation (scaled,
// turned) is painted directly, without the layer.

#include "features/pdf_annotations/domain/pdf_annotation_record.h"
#include "features/pdf_annotations/presentation/painting/page_mapping.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QRegion;

namespace vardek::pdf_annotations {

class AnnotationLayerCache {
public:
    // Logical pixels painted beyond the visible part of the page on each side, so that a scroll
    // does not need another layer at once.
    static constexpr double kMargin = 256;

    AnnotationLayerCache();
    ~AnnotationLayerCache();
    AnnotationLayerCache(const AnnotationLayerCache &) = delete;
    AnnotationLayerCache &operator=(const AnnotationLayerCache &) = delete;

    // Called on this thread, after the frame that started it, when a layer made off the paint path
    // is ready (unless a frame has put it on by then); the owner paints the page again.
    void setLayerReadyCallback(std::function<void()> callback);

    // Draws the page's records (paintPageAnnotations) through the layer.
    void paint(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page,
               const QList<PdfAnnotationRecord> &records);
    // Drops the layer (its memory too) and any layer being made; the next paint makes it again.
    void clear();

    // Whole layers put on (made on the paint path or off it) and changes painted into a layer in
    // place, for tests and the benchmarks.
    int layerPaints() const { return layerPaints_; }
    int partialPaints() const { return partialPaints_; }
    // Whether a layer is being made off the paint path, and a wait until it is made (tests and
    // benchmarks; the next paint puts it on).
    bool layerPending() const;
    void waitForLayer() const;

    struct Geometry {
        PdfPageInfo page;
        QSizeF pageSize;   // the page's rectangle on screen, logical pixels
        double dpr = 1;
        QPointF fraction;  // the page's top-left corner within its device pixel
        friend bool operator==(const Geometry &a, const Geometry &b);
    };
    // W, B and a over a region of device pixels, counted from the device pixel of the page's
    // top-left corner.
    struct Images {
        QRect region;
        QImage white;
        QImage black;
        QImage factor;
        bool anyFactor = false; // some a is not 1
        bool anyAddend = false; // some b is not 0
        // For each row of the region, the columns [first, end) outside which a is 1 and b is 0
        // (first ≥ end: none); never narrower than the marks, sometimes wider after changes.
        std::vector<std::pair<int, int>> marked;
    };
    struct Build;

private:
    struct Layer {
        Geometry geometry;
        Images images;
        QList<PdfAnnotationRecord> records; // what it shows, in list order
    };
    struct Pending {
        std::shared_ptr<Build> build;
        Geometry geometry;
    };

    void dropPending();
    void startBuild(const Geometry &geometry, const QRect &region, const QList<PdfAnnotationRecord> &records);
    void update(Layer &layer, const QList<PdfAnnotationRecord> &records);
    void putOn(QPainter &painter, const Layer &layer, const Geometry &geometry, QPointF cell, const QRect &need);

    std::optional<Layer> layer_;
    // The marks were painted directly in a frame while the page had no layer yet.
    bool shownDirectly_ = false;
    std::optional<Pending> pending_;
    // The owner's call, and the build it waits for (0: none): a build put on or dropped before
    // its call arrives calls nobody.
    struct Ready {
        std::function<void()> callback;
        quint64 awaited = 0;
        quint64 builds = 0;
    };
    std::shared_ptr<Ready> ready_;
    int layerPaints_ = 0;
    int partialPaints_ = 0;
};

} // namespace vardek::pdf_annotations
