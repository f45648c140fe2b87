#pragma once

// The stored marks of one page, painted once into a layer and put on the page at every frame.
//
// Every mark is drawn either multiplied into the page (a marker) or over it with an alpha (ink,
// note markers), so what the marks make of a page pixel p is, for each colour channel,
// p × a + b, with a and b fixed by the marks alone. The layer holds a and b as two images
// (painted once over white paper and once over black paper: a = white − black, b = black);
// a frame multiplies the page by the first and adds the second. The page itself is not needed,
// and the result is the direct painting's to within rounding.
//
// The layer is painted again when the page's marks change (other records, or a record with
// another payload), the page's size on screen (zoom) or rotation changes, the device pixel ratio
// changes, or the visible part of the page leaves the painted region (a margin around the view).
// A painter with more than a translation (scaled, turned) is painted directly, without the layer.

#include "features/pdf_annotations/domain/pdf_annotation_record.h"
#include "features/pdf_annotations/presentation/painting/page_mapping.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSizeF>

class QPainter;

namespace vardek::pdf_annotations {

class AnnotationLayerCache {
public:
    // Logical pixels painted beyond the visible part of the page on each side, so that a scroll
    // does not paint the layer again at once.
    static constexpr double kMargin = 256;

    // Draws the page's records (paintPageAnnotations) through the layer.
    void paint(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page,
               const QList<PdfAnnotationRecord> &records);
    // Drops the layer (its memory too); the next paint makes it again.
    void clear();

    // How many times the layer has been painted, for tests and the benchmark.
    int layerPaints() const { return layerPaints_; }

private:
    bool sameMarks(const PdfPageInfo &page, const QList<PdfAnnotationRecord> &records) const;
    void paintLayer(const QSizeF &pageSize, const PdfPageInfo &page, const QList<PdfAnnotationRecord> &records,
                    double dpr, QPointF fraction, const QRect &region);

    // What the layer was painted for.
    QList<PdfAnnotationRecord> pageRecords_;
    PdfPageInfo page_;
    QSizeF pageSize_;
    double dpr_ = 0;
    QPointF fraction_; // the page's top-left corner within its device pixel
    // The painted region in device pixels, from the device pixel of the page's top-left corner.
    QRect region_;
    QImage factor_; // a, multiplied into the page; null when every channel is 1
    QImage addend_; // b, added; null when every channel is 0
    bool valid_ = false;
    int layerPaints_ = 0;
};

} // namespace vardek::pdf_annotations
