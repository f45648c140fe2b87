/*
 * Converts points and rectangles between the engine's y-down space, PDF page space and a page
 * drawn on screen. On the way to the screen a point is first turned by the page's rotation, then
 * scaled and flipped to y-down; fromScreen undoes these steps in reverse order. No state is kept:
 * the result depends on the frame and rectangle passed in.
 */
#include "pdf/pdf_page_space.h"

#include <algorithm>

namespace vardek::pdf {

PdfRect PdfRect::united(const PdfRect &other) const
{
    // y grows upwards, so the upper edge is the larger value. An all-zero rectangle is not
    // neutral: uniting with it pulls in the origin.
    return PdfRect{std::min(left, other.left), std::max(top, other.top), std::max(right, other.right),
                   std::min(bottom, other.bottom)};
}

PdfRect fromEngineRect(const QRectF &engineRect, const PdfPageFrame &page)
{
    // The engine measured y downwards from the displayed height; undoing that gives the page's
    // own (unrotated) text space whatever the rotation.
    const double h = page.size.height();
    return PdfRect{engineRect.left(), h - engineRect.top(), engineRect.right(), h - engineRect.bottom()};
}

QPointF toEnginePoint(QPointF point, const PdfPageFrame &page)
{
    return QPointF(point.x(), page.size.height() - point.y());
}

namespace {

// The point turned by the page's rotation (into the displayed, y-up frame).
QPointF turned(QPointF p, const PdfPageFrame &page)
{
    const double w = page.size.width();
    const double h = page.size.height();
    // The double modulo brings negative rotations into 0 to 3, so -1 becomes 3. With a displayed
    // size of 800 by 600 and one turn, the origin goes to (0, 600), the displayed top-left corner.
    switch (((page.rotation % 4) + 4) % 4) {
    case 1: return QPointF(p.y(), h - p.x());
    case 2: return QPointF(w - p.x(), h - p.y());
    case 3: return QPointF(w - p.y(), p.x());
    default: return p;
    }
}

QPointF unturned(QPointF p, const PdfPageFrame &page)
{
    const double w = page.size.width();
    const double h = page.size.height();
    switch (((page.rotation % 4) + 4) % 4) {
    case 1: return QPointF(h - p.y(), p.x());
    case 2: return QPointF(w - p.x(), h - p.y());
    case 3: return QPointF(p.y(), w - p.x());
    default: return p;
    }
}

double scaleOf(const PdfPageFrame &page, const QRectF &pageRect)
{
    return page.size.height() > 0 ? pageRect.height() / page.size.height() : 0;
}

} // namespace

QPointF toScreen(QPointF point, const PdfPageFrame &page, const QRectF &pageRect)
{
    const double k = scaleOf(page, pageRect);
    const QPointF t = turned(point, page);
    return QPointF(pageRect.left() + t.x() * k, pageRect.top() + (page.size.height() - t.y()) * k);
}

QRectF toScreen(const PdfRect &rect, const PdfPageFrame &page, const QRectF &pageRect)
{
    const QPointF a = toScreen(QPointF(rect.left, rect.top), page, pageRect);
    const QPointF b = toScreen(QPointF(rect.right, rect.bottom), page, pageRect);
    // Opposite corners stay opposite under quarter turns but may change places, hence the
    // normalising.
    return QRectF(a, b).normalized();
}

QPointF fromScreen(QPointF screen, const PdfPageFrame &page, const QRectF &pageRect)
{
    const double k = scaleOf(page, pageRect);
    if (k <= 0) {
        return QPointF();
    }
    const QPointF t((screen.x() - pageRect.left()) / k, page.size.height() - (screen.y() - pageRect.top()) / k);
    return unturned(t, page);
}

} // namespace vardek::pdf
