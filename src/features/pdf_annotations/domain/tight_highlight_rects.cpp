/*
 * Turns character boxes into a few rects, one for each stretch of text on a line.
 * tightHighlightRects clips the boxes to the page, drops the oversized ones and merges neighbours;
 * columnClippedCharIndices is a separate step that picks the characters lying in the column of a
 * selection's two ends. Both judge horizontal gaps against the median box height, so the limit
 * follows the text size, and neither keeps state.
 */
#include "features/pdf_annotations/domain/tight_highlight_rects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vardek::pdf_annotations {

using namespace tight_highlight;

namespace {

double centre(const PdfHighlightRect &box)
{
    return (box.top + box.bottom) / 2;
}

bool sameLine(const PdfHighlightRect &a, const PdfHighlightRect &b)
{
    return std::fabs(centre(a) - centre(b)) <= kSameLineTolerance * std::max(a.height(), b.height());
}

// current.left − previous.right when current lies to the right, previous.left − current.right
// when it lies to the left, 0 when they overlap horizontally.
double horizontalGap(const PdfHighlightRect &previous, const PdfHighlightRect &current)
{
    if (current.left >= previous.right) {
        return current.left - previous.right;
    }
    if (previous.left >= current.right) {
        return previous.left - current.right;
    }
    return 0;
}

// Splits the boxes, in the order given, into runs of consecutive indices, with each index in
// exactly one run. A box is compared only with the one before it, not with the whole run.
QList<QList<int>> gapDelimitedRuns(const QList<PdfHighlightRect> &boxes)
{
    QList<QList<int>> runs;
    if (boxes.isEmpty()) {
        return runs;
    }
    const double median = medianBoxHeight(boxes);
    QList<int> open{0};
    for (int j = 1; j < boxes.size(); ++j) {
        const PdfHighlightRect &previous = boxes.at(j - 1);
        const PdfHighlightRect &current = boxes.at(j);
        // horizontalGap is symmetric and would accept a short jump to the left, so the second test
        // ends the run when a box starts more than kBackwardSlack before the previous one.
        const bool joins = sameLine(previous, current) && current.left + kBackwardSlack >= previous.left
                           && horizontalGap(previous, current) <= kGapFactor * median;
        if (joins) {
            open.append(j);
        } else {
            runs.append(open);
            open = {j};
        }
    }
    runs.append(open);
    return runs;
}

std::optional<PdfHighlightRect> clipToPage(const PdfHighlightRect &box, double pageHeight, double pageWidth)
{
    // clamp needs bounds in order, which the caller's page-size check ensures. A box wholly
    // outside collapses: 610 to 650 on a page 600 wide becomes 600 to 600 and is refused. The
    // negated tests below also refuse NaN.
    const double left = std::clamp(box.left, 0.0, pageWidth);
    const double right = std::clamp(box.right, 0.0, pageWidth);
    const double bottom = std::clamp(box.bottom, 0.0, pageHeight);
    const double top = std::clamp(box.top, 0.0, pageHeight);
    if (!(left < right) || !(bottom < top)) {
        return std::nullopt;
    }
    return PdfHighlightRect{left, top, right, bottom};
}

QList<PdfHighlightRect> mergeSameBaseline(QList<PdfHighlightRect> boxes)
{
    // With y upwards the larger top is the higher box, so lines come out from top to bottom.
    std::stable_sort(boxes.begin(), boxes.end(), [](const PdfHighlightRect &a, const PdfHighlightRect &b) {
        if (a.top != b.top) {
            return a.top > b.top;
        }
        return a.left < b.left;
    });
    const double median = medianBoxHeight(boxes);
    QList<PdfHighlightRect> lines;
    for (const PdfHighlightRect &box : boxes) {
        bool merged = false;
        // The first line that accepts a box takes it, and later boxes are tested against the grown
        // rect. Boxes (left, top, right, bottom) 10, 110, 20, 100 and 21, 109, 30, 99, once
        // accepted as neighbours, become 10, 110, 30, 99.
        for (PdfHighlightRect &line : lines) {
            if (sameLine(line, box) && horizontalGap(line, box) <= kGapFactor * median) {
                line.left = std::min(line.left, box.left);
                line.top = std::max(line.top, box.top);
                line.right = std::max(line.right, box.right);
                line.bottom = std::min(line.bottom, box.bottom);
                merged = true;
                break;
            }
        }
        if (!merged) {
            lines.append(box);
        }
    }
    return lines;
}

} // namespace

double medianBoxHeight(const QList<PdfHighlightRect> &boxes)
{
    if (boxes.isEmpty()) {
        return 0;
    }
    QList<double> heights;
    heights.reserve(boxes.size());
    for (const PdfHighlightRect &box : boxes) {
        heights.append(box.height());
    }
    std::sort(heights.begin(), heights.end());
    // Even counts take the upper of the two middle values: 8, 10, 12, 14 gives 12. One page-tall
    // box among many hardly moves it, unlike a mean.
    const double median = heights.at(heights.size() / 2);
    return median > 0 ? median : 0;
}

double maxLineHeight(double medianHeight, double pageHeight)
{
    const double ceiling = kLineHeightCeiling * pageHeight;
    // The ceiling is applied last, so on a very small page it overrides the floor.
    return std::min(std::max(kLineHeightFactor * medianHeight, kLineHeightFloor), ceiling);
}

QList<int> columnClippedCharIndices(const QList<PdfHighlightRect> &boxes, std::optional<int> startPosition,
                                    std::optional<int> endPosition)
{
    const int n = static_cast<int>(boxes.size());
    if (n == 0) {
        return {};
    }
    QList<int> all;
    all.reserve(n);
    for (int i = 0; i < n; ++i) {
        all.append(i);
    }
    const auto inRange = [n](std::optional<int> position) { return position && *position >= 0 && *position < n; };
    if (!inRange(startPosition) || !inRange(endPosition)) {
        return all;
    }
    const QList<QList<int>> runs = gapDelimitedRuns(boxes);
    qsizetype startRun = -1;
    qsizetype endRun = -1;
    // The runs cover every index, so both searches succeed for ends in range and the at() calls
    // below never see -1.
    for (qsizetype r = 0; r < runs.size(); ++r) {
        if (runs.at(r).contains(*startPosition)) {
            startRun = r;
        }
        if (runs.at(r).contains(*endPosition)) {
            endRun = r;
        }
    }
    const auto extentOf = [&boxes](const QList<int> &run, double &minLeft, double &maxRight) {
        for (const int position : run) {
            minLeft = std::min(minLeft, boxes.at(position).left);
            maxRight = std::max(maxRight, boxes.at(position).right);
        }
    };
    double columnLeft = std::numeric_limits<double>::infinity();
    double columnRight = -std::numeric_limits<double>::infinity();
    extentOf(runs.at(startRun), columnLeft, columnRight);
    extentOf(runs.at(endRun), columnLeft, columnRight);

    QList<int> kept;
    for (const QList<int> &run : runs) {
        double runLeft = std::numeric_limits<double>::infinity();
        double runRight = -std::numeric_limits<double>::infinity();
        extentOf(run, runLeft, runRight);
        // Strict overlap: merely touching does not count. If the start run spans 50 to 280 and the
        // end run 50 to 200, the column is 50 to 280; a run from 310 to 540 is dropped, one from
        // 60 to 150 stays.
        if (runRight > columnLeft && runLeft < columnRight) {
            kept.append(run);
        }
    }
    return kept;
}

QList<PdfHighlightRect> tightHighlightRects(const QList<PdfHighlightRect> &boxes, double pageHeight, double pageWidth)
{
    if (!(pageWidth > 0) || !(pageHeight > 0)) {
        return {};
    }
    QList<PdfHighlightRect> clipped;
    clipped.reserve(boxes.size());
    for (const PdfHighlightRect &box : boxes) {
        if (auto inside = clipToPage(box, pageHeight, pageWidth)) {
            clipped.append(*inside);
        }
    }
    if (clipped.isEmpty()) {
        return {};
    }
    // Measured after clipping, so parts outside the page do not raise the median. Boxes over
    // either limit are dropped, not trimmed.
    const double maxHeight = maxLineHeight(medianBoxHeight(clipped), pageHeight);
    const double maxArea = kAreaCeiling * pageWidth * pageHeight;
    QList<PdfHighlightRect> kept;
    for (const PdfHighlightRect &box : clipped) {
        if (box.height() > 0 && box.width() > 0 && box.height() <= maxHeight && box.width() * box.height() <= maxArea) {
            kept.append(box);
        }
    }
    if (kept.isEmpty()) {
        return {};
    }
    return mergeSameBaseline(kept);
}

} // namespace vardek::pdf_annotations
