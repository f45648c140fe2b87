/*
 * Turns a page's text and its per-character rectangles into word and line selections. Character i
 * of the text and rectangle i describe the same character, so fragments and results are plain
 * index ranges into both. Fragments are built first from the characters; a point is then matched
 * against their slightly widened bounds, and only a miss leads to a search by distance. A word is
 * the matched fragment itself, while a line grows outwards from one anchor character for as long
 * as its neighbours stay at a similar height. The functions keep no state between calls.
 */
#include "pdf/pdf_text_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vardek::pdf {

namespace {

// The walk along a line needs this test because a line break has a degenerate box, which
// onVisualLineOf accepts; without it the walk would run on past the break.
bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

double squaredDistanceToRect(const PdfRect &r, QPointF p)
{
    const double dx = p.x() < r.left ? r.left - p.x() : (p.x() > r.right ? p.x() - r.right : 0);
    const double dy = p.y() < r.bottom ? r.bottom - p.y() : (p.y() > r.top ? p.y() - r.top : 0);
    return dx * dx + dy * dy;
}

} // namespace

// One pass: skip white space, then consume a run up to the next white space. "ab  cd" gives (index
// 0, length 2) and (index 4, length 2), in text order.
QList<PdfTextFragment> fragmentsFromCharacters(const QString &text, const QList<PdfRect> &charRects)
{
    QList<PdfTextFragment> fragments;
    // The two lists may differ in length; the shorter one bounds both, so the at() calls below
    // stay in range.
    const int count = static_cast<int>(std::min<qsizetype>(text.size(), charRects.size()));
    int i = 0;
    while (i < count) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        PdfTextFragment fragment;
        fragment.index = i;
        bool hasBounds = false;
        while (i < count && !text.at(i).isSpace()) {
            const PdfRect &r = charRects.at(i);
            if (!r.isDegenerate()) {
                // The first usable box replaces the default bounds instead of being united with
                // them, so the default rectangle has no influence on the result.
                fragment.bounds = hasBounds ? fragment.bounds.united(r) : r;
                hasBounds = true;
            }
            ++i;
        }
        fragment.length = i - fragment.index;
        // A run made only of degenerate boxes takes the box of its first character.
        if (!hasBounds) {
            fragment.bounds = charRects.at(fragment.index);
        }
        fragments.append(fragment);
    }
    return fragments;
}

// Character i is in the range whatever it is, even a line break. Each candidate is compared with
// the box of i and not with its neighbour, so small height differences cannot add up and lead the
// walk onto another line.
std::pair<int, int> pdfVisualLineRange(int i, const QList<PdfRect> &charRects, const QString &text)
{
    const int count = static_cast<int>(std::min<qsizetype>(charRects.size(), text.size()));
    if (i < 0 || i >= count) {
        return {0, 0};
    }
    const PdfRect &anchor = charRects.at(i);
    auto sameLine = [&](int k) {
        // The index checks must come first, since the walks below deliberately probe −1 and count.
        return k >= 0 && k < count && !isBreak(text.at(k)) && onVisualLineOf(charRects.at(k), anchor);
    };
    int first = i;
    while (sameLine(first - 1)) {
        --first;
    }
    int end = i + 1;
    while (sameLine(end)) {
        ++end;
    }
    return {first, end};
}

std::optional<std::pair<int, int>> wordRangeAt(const PdfStructuredText &text, QPointF point)
{
    if (text.fullText.isEmpty()) {
        return std::nullopt;
    }
    return wordRangeAmong(text.fragments, text.characterCount(), point);
}

std::optional<std::pair<int, int>> wordRangeAmong(const QList<PdfTextFragment> &fragments, int characterCount,
                                                  QPointF point)
{
    if (fragments.isEmpty()) {
        return std::nullopt;
    }
    // Points into the caller's list, which must stay unchanged while this is used.
    const PdfTextFragment *hit = nullptr;
    for (const PdfTextFragment &fragment : fragments) {
        // The first match in list order wins, even when the widened bounds of a later fragment
        // also contain the point.
        if (fragment.bounds.contains(point, 3)) {
            hit = &fragment;
            break;
        }
    }
    if (!hit) {
        // The distance is squared, so the limit of 36 means 6 units from the centre. A centre 4
        // across and 4 up gives 32 and is taken; 5 across and 4 up gives 41 and is refused.
        double best = std::numeric_limits<double>::infinity();
        for (const PdfTextFragment &fragment : fragments) {
            const QPointF c = fragment.bounds.center();
            const double d = (c.x() - point.x()) * (c.x() - point.x()) + (c.y() - point.y()) * (c.y() - point.y());
            if (d < best) {
                best = d;
                hit = &fragment;
            }
        }
        if (!hit || best >= 36) {
            return std::nullopt;
        }
    }
    const int count = characterCount;
    if (count <= 0) {
        return std::nullopt;
    }
    // Limited to first .. count − 1; a fragment that starts past the last box selects nothing.
    const int first = hit->index;
    if (first > count - 1) {
        return std::nullopt;
    }
    // The end is inclusive: index 4 with length 3 gives 4..6, or 4..5 when there are only 6
    // characters. The max below makes a fragment of length 0 still select its first character.
    const int last = std::min(first + hit->length - 1, count - 1);
    return std::make_pair(first, std::max(first, last));
}

// Scans only the neighbourhood of i, not the whole text. In "ab cd ef", i = 4 gives (0, 2), (3, 2)
// and (6, 2), while the space at i = 2 gives (0, 2) and (3, 2). The result is in text order, as
// wordRangeAmong expects.
QList<PdfTextFragment> fragmentsAround(const QString &text, int i)
{
    QList<PdfTextFragment> found;
    const int count = static_cast<int>(text.size());
    if (i < 0 || i >= count) {
        return found;
    }
    // The fragment that ends before position `end` (exclusive), if any.
    auto fragmentBefore = [&](int end) -> std::optional<PdfTextFragment> {
        // Skips white space of any length, line breaks included, so the neighbour found may be on
        // another line.
        int last = end - 1;
        while (last >= 0 && text.at(last).isSpace()) {
            --last;
        }
        if (last < 0) {
            return std::nullopt;
        }
        int first = last;
        while (first > 0 && !text.at(first - 1).isSpace()) {
            --first;
        }
        return PdfTextFragment{first, last - first + 1, {}};
    };
    // The fragment that starts at or after position `start`, if any.
    auto fragmentAfter = [&](int start) -> std::optional<PdfTextFragment> {
        int first = start;
        while (first < count && text.at(first).isSpace()) {
            ++first;
        }
        if (first >= count) {
            return std::nullopt;
        }
        int end = first;
        while (end < count && !text.at(end).isSpace()) {
            ++end;
        }
        return PdfTextFragment{first, end - first, {}};
    };
    if (text.at(i).isSpace()) {
        if (auto before = fragmentBefore(i)) {
            found.append(*before);
        }
        if (auto after = fragmentAfter(i)) {
            found.append(*after);
        }
        return found;
    }
    int first = i;
    while (first > 0 && !text.at(first - 1).isSpace()) {
        --first;
    }
    int end = i;
    while (end < count && !text.at(end).isSpace()) {
        ++end;
    }
    // `first` and `end` are the limits of the run around i, so both searches begin in white space
    // or at an end of the text and cannot find the same run again.
    if (auto before = fragmentBefore(first)) {
        found.append(*before);
    }
    found.append(PdfTextFragment{first, end - first, {}});
    if (auto after = fragmentAfter(end)) {
        found.append(*after);
    }
    return found;
}

// With two boxes 10 high the centres may differ by 6.5: 6 apart is the same line, 7 is not. Taking
// the larger height keeps small raised or lowered characters on the line of bigger ones.
bool onVisualLineOf(const PdfRect &r, const PdfRect &anchor)
{
    // A space without a box must not cut the line in two.
    if (r.isDegenerate()) {
        return true;
    }
    const double anchorHeight = anchor.top - anchor.bottom > 0 ? anchor.top - anchor.bottom : 12;
    const double height = r.top - r.bottom > 0 ? r.top - r.bottom : 12;
    return std::abs((r.top + r.bottom) / 2 - (anchor.top + anchor.bottom) / 2) <= 0.65 * std::max(height, anchorHeight);
}

std::optional<int> nearestCharacter(const PdfStructuredText &text, QPointF point)
{
    std::optional<int> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int k = 0; k < text.characterCount(); ++k) {
        const PdfRect &r = text.charRects.at(k);
        const double d = squaredDistanceToRect(r, point);
        // The strict comparison keeps the earlier character on a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// Unlike wordRangeAt, the fallback here has no distance limit, so a point far out in the margin
// still selects the nearest line.
std::optional<std::pair<int, int>> lineRangeAt(const PdfStructuredText &text, QPointF point)
{
    if (text.fullText.isEmpty() || text.charRects.isEmpty()) {
        return std::nullopt;
    }
    std::optional<int> anchor;
    for (const PdfTextFragment &fragment : text.fragments) {
        if (fragment.bounds.contains(point, 2)) {
            anchor = fragment.index;
            break;
        }
    }
    if (!anchor) {
        anchor = nearestCharacter(text, point);
    }
    // nearestCharacter counts boxes, not text, so its index has to be checked against the text as
    // well.
    if (!anchor || *anchor < 0 || *anchor >= text.fullText.size()) {
        return std::nullopt;
    }
    const auto [s, e] = pdfVisualLineRange(*anchor, text.charRects, text.fullText);
    const int count = text.characterCount();
    // Converts the exclusive end to an inclusive one: (10, 25) becomes (10, 24).
    return std::make_pair(s, std::max(s, std::min(e - 1, count - 1)));
}

} // namespace vardek::pdf
