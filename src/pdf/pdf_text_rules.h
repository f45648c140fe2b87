#pragma once

// The page text of the document viewer and the rules that pick words and lines from it.
//
// Structured text of a page: the full text, one rectangle per character (page space, y up; a
// character without a box — a space or a line break the engine inserts — has a degenerate one),
// and fragments. The engine gives no fragments, so they are derived here from the characters:
// a fragment is a maximal run of characters that are not white space, with the union of their
// boxes as its bounds.

#include "pdf/pdf_page_space.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

namespace vardek::pdf {

struct PdfTextFragment {
    int index = 0;  // first character
    int length = 0;
    PdfRect bounds;
    friend bool operator==(const PdfTextFragment &, const PdfTextFragment &) = default;
};

struct PdfStructuredText {
    QString fullText;
    QList<PdfRect> charRects;
    QList<PdfTextFragment> fragments;

    int characterCount() const { return static_cast<int>(charRects.size()); }
};

// The text of a page as the engine gives it in one call: the characters in reading order (with the
// spaces and line breaks the engine inserts) and the rectangles of its runs (page space; a run is
// characters of one line that the engine boxes together). Boxes of single characters are asked of
// the engine only where an interaction needs them (PdfEngineDocument::characterBoxes).
struct PdfPageText {
    QString fullText;
    QSizeF pageSize;
    QList<PdfRect> runs;

    int characterCount() const { return static_cast<int>(fullText.size()); }
};

// Fragments from the characters (see above).
QList<PdfTextFragment> fragmentsFromCharacters(const QString &text, const QList<PdfRect> &charRects);

// The visual line of character i: (first, end) with end exclusive; (0, 0) for an invalid index.
std::pair<int, int> pdfVisualLineRange(int i, const QList<PdfRect> &charRects, const QString &text);

// The characters (first, last inclusive) of the word at a page-space point: the first fragment
// whose bounds widened by 3 contain it, else the fragment whose centre is nearest when its squared
// distance is below 36 (ties: the earlier); none otherwise.
std::optional<std::pair<int, int>> wordRangeAt(const PdfStructuredText &text, QPointF point);
// The same rule among the given fragments only (in text order) of a page of characterCount
// characters: what the engine uses with the fragments around its own hit.
std::optional<std::pair<int, int>> wordRangeAmong(const QList<PdfTextFragment> &fragments, int characterCount,
                                                  QPointF point);

// The fragment (non-white-space run) containing character i of text, or the runs just before and
// after it when i is white space; at most one fragment on each side of i besides (bounds left
// empty: the caller asks the engine for them).
QList<PdfTextFragment> fragmentsAround(const QString &text, int i);

// Whether rectangle r lies on the visual line of anchor (the rule of pdfVisualLineRange: centres
// within 0.65 of the larger height, 12 standing in for a height of zero; a degenerate r is on it).
bool onVisualLineOf(const PdfRect &r, const PdfRect &anchor);

// The characters (first, last inclusive) of the visual line at a page-space point: the anchor is
// the first character of the first fragment whose bounds widened by 2 contain it, else the
// character whose box is nearest (0 inside; ties: the earlier).
std::optional<std::pair<int, int>> lineRangeAt(const PdfStructuredText &text, QPointF point);

// The character under or nearest to a point (0 inside its box; ties: the earlier); none without
// characters. Used by drag selection.
std::optional<int> nearestCharacter(const PdfStructuredText &text, QPointF point);

} // namespace vardek::pdf
