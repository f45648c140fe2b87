#pragma once

// The one rule by which annotation geometry, stored in PDF page space (points, origin at the
// lower-left corner of the unrotated page, y upwards), reaches the screen.
//
// A page is shown in a rectangle of the page view; W and H are its width and height in PDF units
// as displayed (after its rotation of r quarter turns, 0 to 3), and k = rectangle height / H.
// A point (x, y) is turned by the rotation:
//   r = 0: (x, y)   r = 1: (y, H − x)   r = 2: (W − x, H − y)   r = 3: (W − y, x)
// and lands at (left + x′ × k, top + (H − y′) × k).

#include "features/pdf_annotations/domain/pdf_annotation_payloads.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace vardek::pdf_annotations {

// A page as the PDF engine reports it: its 1-based number, its displayed size in PDF units and
// its rotation in quarter turns.
struct PdfPageInfo {
    int number = 1;
    double width = 0;
    double height = 0;
    int rotation = 0;
};

class PageMapping {
public:
    PageMapping(const QRectF &pageRect, const PdfPageInfo &page);

    // Screen pixels per PDF unit.
    double scale() const { return k_; }
    const QRectF &pageRect() const { return rect_; }

    QPointF toScreen(QPointF pdfPoint) const;
    // The rectangle turned as its corners are, normalised (top-left to bottom-right on screen).
    QRectF toScreen(const PdfHighlightRect &rect) const;
    // The inverse of toScreen for points: a screen position to PDF page space.
    QPointF toPdf(QPointF screenPoint) const;
    // toScreen as an affine transform (for geometry drawn in page units).
    QTransform transform() const;

private:
    QRectF rect_;
    double width_;
    double height_;
    int rotation_;
    double k_;
};

} // namespace vardek::pdf_annotations
