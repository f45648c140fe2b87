#pragma once

// From the character boxes of one page's text selection to the few rectangles that a text
// highlight stores: one per stretch of text on one line of one column.
//
// Boxes are PdfHighlightRect (left, top, right, bottom) in PDF page space, one per character, in
// text order.

#include "features/pdf_annotations/domain/pdf_annotation_payloads.h"

#include <QList>

#include <optional>

namespace vardek::pdf_annotations {

namespace tight_highlight {
inline constexpr double kSameLineTolerance = 0.55;
inline constexpr double kBackwardSlack = 0.5;
inline constexpr double kGapFactor = 1.5;
inline constexpr double kLineHeightFactor = 4.5;
inline constexpr double kLineHeightFloor = 28;
inline constexpr double kLineHeightCeiling = 0.18;
inline constexpr double kAreaCeiling = 0.12;
} // namespace tight_highlight

// The positions of the boxes that lie in the text column (or columns) where the selection starts
// and ends, ascending. Every position when either end is absent or out of range.
QList<int> columnClippedCharIndices(const QList<PdfHighlightRect> &boxes, std::optional<int> startPosition,
                                    std::optional<int> endPosition);

// The boxes clipped to the page, implausible ones dropped (empty, taller than a line can be,
// larger than 12 % of the page), merged into one rectangle per line fragment, from the top of the
// page down and left to right. Empty when the page size is not positive or nothing remains.
QList<PdfHighlightRect> tightHighlightRects(const QList<PdfHighlightRect> &boxes, double pageHeight, double pageWidth);

// The heights sorted ascending, the element at n / 2; 0 when empty or not positive.
double medianBoxHeight(const QList<PdfHighlightRect> &boxes);
// The tallest box kept on a page: 4.5 × the median height, at least 28 and at most 0.18 × page
// height (on pages under 155.6 points, where the floor is above the ceiling, the ceiling wins).
double maxLineHeight(double medianHeight, double pageHeight);

} // namespace vardek::pdf_annotations
