#pragma once

// PDF page space and the conversions in and out of it, in one place.
//
// Page space: PDF units (points), origin at the bottom-left corner of the unrotated page, y
// upwards; pages numbered from 1. The engine (QtPdf) reports text rectangles y-down from the
// top-left corner, measured against the page's displayed height; fromEngineRect turns them into
// page space. The page mapping (toScreen…, fromScreen) puts page-space geometry onto the page's
// rectangle on screen, rotation included; the annotation layer draws with the same mapping.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace vardek::pdf {

// A rectangle in page space: top above bottom (top > bottom for a non-empty rectangle).
struct PdfRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool isDegenerate() const { return left >= right || top <= bottom; }
    double width() const { return right - left; }
    double height() const { return top - bottom; }
    QPointF center() const { return QPointF((left + right) / 2, (top + bottom) / 2); }
    bool contains(QPointF p, double slack = 0) const
    {
        return left - slack <= p.x() && p.x() <= right + slack && bottom - slack <= p.y() && p.y() <= top + slack;
    }
    PdfRect united(const PdfRect &other) const;
    friend bool operator==(const PdfRect &, const PdfRect &) = default;
};

// A page as the mapping needs it: its width W and height H in PDF units as displayed (after its
// rotation) and its rotation in quarter turns (0 to 3).
struct PdfPageFrame {
    QSizeF size;
    int rotation = 0;
};

// A y-down engine rectangle (x, y from the top-left corner, in points) → page space.
PdfRect fromEngineRect(const QRectF &engineRect, const PdfPageFrame &page);

// A page-space point → the engine's y-down point (the inverse of fromEngineRect for points).
QPointF toEnginePoint(QPointF point, const PdfPageFrame &page);

// Page space → the screen, for a page drawn in pageRect (k = pageRect height ÷ H).
QPointF toScreen(QPointF point, const PdfPageFrame &page, const QRectF &pageRect);
QRectF toScreen(const PdfRect &rect, const PdfPageFrame &page, const QRectF &pageRect);
// The screen → page space (the inverse of toScreen for points).
QPointF fromScreen(QPointF screen, const PdfPageFrame &page, const QRectF &pageRect);

} // namespace vardek::pdf
