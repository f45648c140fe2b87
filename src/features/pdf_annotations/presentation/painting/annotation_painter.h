#pragma once

// Drawing functions that the page painter of the annotated viewer calls for every page the
// secure viewer paints: stored annotations, the live text selection, and the marker paint of
// everything drawn as a highlighter. Geometry reaches the screen only through PageMapping, and
// payloads are read once per payload object (PdfAnnotationRecord::parsedOnce), so nothing is
// parsed on the painting path.

#include "features/pdf_annotations/domain/pdf_annotation_record.h"
#include "features/pdf_annotations/presentation/painting/page_mapping.h"

#include <QColor>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <optional>
#include <utility>

namespace vardek::pdf_annotations {

// Paint of a highlighter: an opaque colour between white and c (c's alpha ignored) at the
// fraction o (0 … 1), multiplied into the page: white paper takes the tint, dark text stays dark,
// opacity 0 leaves the page as it is.
struct MarkerPaint {
    QColor color;
    QPainter::CompositionMode mode = QPainter::CompositionMode_Multiply;
};
MarkerPaint markerPaint(const QColor &color, double opacity);

// A stroke's colour: the four channels of its ARGB value, each byte divided by 255, in sRGB.
QColor strokeColor(const PdfStrokePayload &stroke);

// Draws the page's records in list order: note markers, ink and marker strokes, text highlights.
// Underline, strikethrough, bookmark and shape records, and payloads that do not read, are not
// drawn.
void paintPageAnnotations(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page,
                          const QList<PdfAnnotationRecord> &records);

// One page's structured text as the PDF engine gives it: the full text and one box per character
// in text order (PDF page space).
struct PageTextGeometry {
    QString text;
    QList<PdfHighlightRect> charBoxes;
};

// A page's text with a range of character indices [start, end).
struct PageTextRange {
    const PageTextGeometry *page = nullptr;
    int start = 0;
    int end = 0;
};

// One end of a text selection: a page number and a character index on it.
struct TextSelectionPoint {
    int pageNumber = 1;
    int charIndex = 0;
};

// The two ends of a selection, ordered (the start on the lower page, or on the same page at the
// lower index).
struct TextSelectionEnds {
    TextSelectionPoint start;
    TextSelectionPoint end;
};

// The part of the selection on page p: on a one-page selection the characters between the two
// indices, both included; on the first page from the start index to its last character; on the
// last page from its first character to the end index, included; on a page between, all its
// characters once its text is in the cache. None elsewhere.
std::optional<PageTextRange> selectionRangeForPage(int pageNumber, const QHash<int, PageTextGeometry> &pageTexts,
                                                   const TextSelectionEnds &selection);

// The rectangles (tightHighlightRects over the column-clipped boxes) and the text that a text
// highlight of this range stores; the same rectangles the live selection shows.
std::pair<QList<PdfHighlightRect>, QString> selectionHighlightRects(std::optional<int> startIndex,
                                                                    std::optional<int> endIndex,
                                                                    const PageTextRange &range, double pageHeight,
                                                                    double pageWidth);

// Draws the page's part of the selection with markerPaint(color, color's alpha). Nothing without
// a selection or when the page's range is unknown.
void paintLiveTextSelection(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page,
                            const std::optional<TextSelectionEnds> &selection, const QColor &color,
                            const QHash<int, PageTextGeometry> &pageTexts);

// What one stored record draws, read once from its payload in page units: a filled outline (an
// ink or marker stroke with a width), a hairline (a stroke of width 0), text highlight rectangles,
// a note marker, or nothing. Records are drawn only through this, so a layer of painted marks and
// the direct painting draw the same pixels.
struct AnnotationMark {
    enum class Kind { none, outline, hairline, rects, noteMarker };
    Kind kind = Kind::none;
    QPainterPath outline;          // outline: winding fill, page units
    // The same outline in a path of its own, painted only by the layers' worker (one thread at a
    // time): a path fills in data of its own while it is painted, so two threads never paint one.
    QPainterPath workerOutline;
    QRectF outlineBounds;          // outline: its bounds, page units
    PdfStrokePayload stroke;       // hairline
    bool highlighter = false;      // hairline
    PdfTextHighlightPayload rects; // rects
    PdfNotePayload note;           // noteMarker
    QColor color;                  // outline: the fill
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

// The record's mark, made once per payload object and shared like its reading.
const AnnotationMark &annotationMarkOf(const PdfAnnotationRecord &record);
// The record's mark when it is made already; none otherwise (nothing is made).
const AnnotationMark *madeAnnotationMark(const PdfAnnotationRecord &record);
// A mark made from a record's type and payload alone, on any thread (it reads no cache and fills
// none); adoptAnnotationMark makes it the record's mark unless the record has one by then. Both
// marks of one payload are alike.
AnnotationMark makeAnnotationMark(PdfAnnotationType type, const QJsonObject &data);
const AnnotationMark &adoptAnnotationMark(const PdfAnnotationRecord &record, AnnotationMark &&mark);
// Which of a mark's two outlines a painting uses: the page view's thread paints `outline`, the
// layers' worker `workerOutline`.
enum class MarkOutline { gui, worker };
// Draws the mark on the page; an outline whose bounds miss `visible` (painter coordinates) is
// skipped. `pageHeight` is the displayed page's height in PDF units (a note's default anchor).
void paintAnnotationMark(QPainter &painter, const PageMapping &mapping, const AnnotationMark &mark,
                         double pageHeight, const QRectF &visible, MarkOutline outline = MarkOutline::gui);
// A rectangle in painter coordinates that holds every pixel the mark touches (its antialiased
// edges included); empty when it draws nothing.
QRectF annotationMarkBounds(const PageMapping &mapping, const AnnotationMark &mark, double pageHeight);

// The pieces, for the ink layer's live stroke and for tests.
void paintStroke(QPainter &painter, const PageMapping &mapping, const PdfStrokePayload &stroke, bool highlighter);
void paintTextHighlight(QPainter &painter, const PageMapping &mapping, const PdfTextHighlightPayload &highlight);
void paintNoteMarker(QPainter &painter, const PageMapping &mapping, const PdfNotePayload &note, double pageHeight);

// The note marker's geometry on screen: 16 PDF units wide, centred on the anchor; none below 4 px.
struct NoteMarkerGeometry {
    QRectF square;
    double radius = 0;
    double shadowOffset = 0;
    double borderWidth = 0;
    double lineWidth = 0;
    QList<QLineF> lines;
};
std::optional<NoteMarkerGeometry> noteMarkerGeometry(QPointF centre, double scale);

} // namespace vardek::pdf_annotations
