/*
 * Turns stored annotation records into paintable marks and draws them, along with the live text
 * selection, on a page. A record's parsed payload becomes an AnnotationMark kept in the record's
 * paintCache, and paintPageAnnotations walks the list and paints the marks through PageMapping.
 * Marks can also be made apart from the cache and adopted later; whichever mark reaches the cache
 * first stays. A selection goes from its two ends to a character range, then to clipped boxes,
 * then to rectangles multiplied into the page. Highlighter colours, stored or live, come from
 * markerPaint.
 */
#include "features/pdf_annotations/presentation/painting/annotation_painter.h"

#include "features/pdf_annotations/domain/tight_highlight_rects.h"

#include <QPaintDevice>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vardek::pdf_annotations {

namespace {

// fromRgba keeps the alpha byte, which QColor's QRgb constructor would drop: 0x33 is 51 of 255, a
// black at 20 %.
const QColor kMarkerShadow = QColor::fromRgba(0x33000000);
const QColor kMarkerBody = QColor::fromRgba(0xFFFFC93C);
const QColor kMarkerInk = QColor::fromRgba(0xFF6D5200);

// The part of the painter's coordinates that reaches its device.
QRectF visibleArea(const QPainter &painter)
{
    // The clip's bounds are already in painter coordinates. Without a clip Qt returns an empty
    // rectangle, which would make every outline look invisible, so the device's rectangle is
    // mapped back instead.
    if (painter.hasClipping()) {
        return painter.clipBoundingRect();
    }
    const QPaintDevice *device = painter.device();
    const QRectF deviceRect(0, 0, device->width(), device->height());
    return painter.transform().inverted().mapRect(deviceRect);
}

// Returns the fill and writes the matching composition mode to `mode`; the two belong together. A
// highlighter's opacity is mixed into an opaque colour, while ink keeps its colour and takes the
// opacity as alpha, replacing the alpha byte of the ARGB value.
QColor strokeFill(const PdfStrokePayload &stroke, bool highlighter, QPainter::CompositionMode &mode)
{
    if (highlighter) {
        const MarkerPaint paint = markerPaint(strokeColor(stroke), stroke.opacity);
        mode = paint.mode;
        return paint.color;
    }
    mode = QPainter::CompositionMode_SourceOver;
    QColor color = strokeColor(stroke);
    color.setAlphaF(static_cast<float>(std::clamp(stroke.opacity, 0.0, 1.0)));
    return color;
}

// A stored stroke with a width becomes its outline in page units with round caps and joins, so
// each frame fills it instead of stroking the polyline again.
AnnotationMark strokeMark(const PdfStrokePayload &stroke, bool highlighter)
{
    AnnotationMark mark;
    if (stroke.points.size() < 2) {
        return mark;
    }
    // Written as a negation so that a NaN width lands here too. A pen of width 0 is one pixel wide
    // at any zoom, which an outline in page units cannot express, so the stroke itself is kept.
    if (!(stroke.width > 0)) {
        mark.kind = AnnotationMark::Kind::hairline;
        mark.stroke = stroke;
        mark.highlighter = highlighter;
        return mark;
    }
    QPainterPath path(stroke.points.first());
    for (qsizetype i = 1; i < stroke.points.size(); ++i) {
        path.lineTo(stroke.points.at(i));
    }
    QPainterPathStroker stroker;
    stroker.setWidth(stroke.width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    mark.kind = AnnotationMark::Kind::outline;
    // Simplifying merges the overlaps where the stroke crosses itself, and the winding rule keeps
    // such places filled rather than punched out as holes.
    mark.outline = stroker.createStroke(path).simplified();
    mark.outline.setFillRule(Qt::WindingFill);
    mark.outlineBounds = mark.outline.boundingRect();
    // Plain assignment would share Qt's implicitly shared path data with `outline`; addPath puts
    // the elements into separate data. It does not carry the fill rule over, so that is set again.
    mark.workerOutline.addPath(mark.outline);
    mark.workerOutline.setFillRule(Qt::WindingFill);
    mark.color = strokeFill(stroke, highlighter, mark.mode);
    return mark;
}

// The payload's actual alternative decides the mark, since a highlight may hold either text
// rectangles or a marker stroke. When type and payload do not match, the mark stays `none` and
// draws nothing. No cache is touched here, so both the cached and the detached way of making marks
// can use it.
AnnotationMark makeMark(PdfAnnotationType type, const ParsedAnnotationPayload &payload)
{
    AnnotationMark mark;
    switch (type) {
    case PdfAnnotationType::highlight:
        if (const auto *highlight = std::get_if<PdfTextHighlightPayload>(&payload)) {
            mark.kind = AnnotationMark::Kind::rects;
            mark.rects = *highlight;
        } else if (const auto *stroke = std::get_if<PdfStrokePayload>(&payload)) {
            mark = strokeMark(*stroke, /*highlighter=*/true);
        }
        break;
    case PdfAnnotationType::drawing:
        if (const auto *stroke = std::get_if<PdfStrokePayload>(&payload)) {
            mark = strokeMark(*stroke, /*highlighter=*/false);
        }
        break;
    case PdfAnnotationType::note:
        if (const auto *note = std::get_if<PdfNotePayload>(&payload)) {
            mark.kind = AnnotationMark::Kind::noteMarker;
            mark.note = *note;
        }
        break;
    default:
        break;
    }
    return mark;
}

} // namespace

QColor strokeColor(const PdfStrokePayload &stroke)
{
    return QColor::fromRgba(stroke.argb);
}

MarkerPaint markerPaint(const QColor &color, double opacity)
{
    const double o = std::clamp(opacity, 0.0, 1.0);
    const auto channel = [o](int c) { return static_cast<int>(std::lround(255.0 + (c - 255.0) * o)); };
    return MarkerPaint{QColor(channel(color.red()), channel(color.green()), channel(color.blue()), 255),
                       QPainter::CompositionMode_Multiply};
}

// Sizes are fractions of the side s, so the marker scales as a whole. At scale 1, s is 16, the
// radius 2.88 and the shadow offset 0.96; below scale 0.25 s falls under 4 and there is no marker.
std::optional<NoteMarkerGeometry> noteMarkerGeometry(QPointF centre, double scale)
{
    const double s = 16.0 * scale;
    if (s < 4) {
        return std::nullopt;
    }
    NoteMarkerGeometry g;
    g.square = QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s);
    g.radius = 0.18 * s;
    g.shadowOffset = 0.06 * s;
    // The lower limits keep the pens visible on small markers: the border stops shrinking below s
    // ≈ 16.7, the text lines below s ≈ 11.4.
    g.borderWidth = std::max(0.06 * s, 1.0);
    g.lineWidth = std::max(0.07 * s, 0.8);
    // Three lines are spread evenly between insets of d, the last one ending d earlier. With s =
    // 16, d is 3.84, the lines lie 3.84, 8 and 12.16 below the top, and their lengths are 8.32,
    // 8.32 and 4.48.
    const double d = 0.24 * s;
    for (int i = 0; i < 3; ++i) {
        const double y = g.square.top() + d + (i / 2.0) * (s - 2 * d);
        const double right = i == 2 ? g.square.right() - 2 * d : g.square.right() - d;
        g.lines.append(QLineF(g.square.left() + d, y, right, y));
    }
    return g;
}

void paintNoteMarker(QPainter &painter, const PageMapping &mapping, const PdfNotePayload &note, double pageHeight)
{
    const auto g = noteMarkerGeometry(mapping.toScreen(note.anchorOrDefault(pageHeight)), mapping.scale());
    if (!g) {
        return;
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMarkerShadow);
    // The shadow goes first, so that the opaque body covers all of it but a strip at the lower
    // edge.
    painter.drawRoundedRect(g->square.translated(0, g->shadowOffset), g->radius, g->radius);
    painter.setBrush(kMarkerBody);
    painter.drawRoundedRect(g->square, g->radius, g->radius);
    QPen border(kMarkerInk, g->borderWidth);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // The border is centred on the square's edge, so half its width lies outside;
    // annotationMarkBounds allows for that.
    painter.drawRoundedRect(g->square, g->radius, g->radius);
    QPen lines(kMarkerInk, g->lineWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(lines);
    painter.drawLines(g->lines);
    painter.restore();
}

// Strokes the polyline directly instead of filling a prepared outline. The points are mapped
// before the path is built, so the painter's transform does not carry the page scale and the pen
// width has to be multiplied by it here. A width of 0 stays 0 and gives the one-pixel cosmetic
// pen.
void paintStroke(QPainter &painter, const PageMapping &mapping, const PdfStrokePayload &stroke, bool highlighter)
{
    if (stroke.points.size() < 2) {
        return;
    }
    QPainterPath path(mapping.toScreen(stroke.points.first()));
    for (qsizetype i = 1; i < stroke.points.size(); ++i) {
        path.lineTo(mapping.toScreen(stroke.points.at(i)));
    }
    QColor color;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (highlighter) {
        const MarkerPaint paint = markerPaint(strokeColor(stroke), stroke.opacity);
        color = paint.color;
        mode = paint.mode;
    } else {
        color = strokeColor(stroke);
        color.setAlphaF(static_cast<float>(std::clamp(stroke.opacity, 0.0, 1.0)));
    }
    painter.save();
    painter.setCompositionMode(mode);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, stroke.width * mapping.scale(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

// Each rectangle is multiplied in on its own, so the tint deepens where two overlap: a channel of
// 193 becomes 193 × 193 / 255 ≈ 146. Antialiasing is left as the caller set it.
void paintTextHighlight(QPainter &painter, const PageMapping &mapping, const PdfTextHighlightPayload &highlight)
{
    const MarkerPaint paint = markerPaint(QColor::fromRgba(highlight.argb), highlight.opacity);
    painter.save();
    painter.setCompositionMode(paint.mode);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paint.color);
    for (const PdfHighlightRect &rect : highlight.rects) {
        const QRectF onScreen = mapping.toScreen(rect);
        if (onScreen.width() > 0 && onScreen.height() > 0) {
            painter.drawRect(onScreen);
        }
    }
    painter.restore();
}

// The reference points into the record's cache and is valid only while that cache keeps this mark.
// An any_cast on a pointer gives null for an empty cache or another type, and in both cases the
// mark is made and stored.
const AnnotationMark &annotationMarkOf(const PdfAnnotationRecord &record)
{
    std::any &cache = record.paintCache();
    if (const auto *cached = std::any_cast<AnnotationMark>(&cache)) {
        return *cached;
    }
    cache = makeMark(record.type, record.parsedOnce());
    return *std::any_cast<AnnotationMark>(&cache);
}

const AnnotationMark *madeAnnotationMark(const PdfAnnotationRecord &record)
{
    return std::any_cast<AnnotationMark>(&record.paintCache());
}

AnnotationMark makeAnnotationMark(PdfAnnotationType type, const QJsonObject &data)
{
    return makeMark(type, parseAnnotationPayload(type, data));
}

// A mark already in the cache wins and the new one is discarded, because references handed out
// earlier still point at the cached one.
const AnnotationMark &adoptAnnotationMark(const PdfAnnotationRecord &record, AnnotationMark &&mark)
{
    std::any &cache = record.paintCache();
    if (const auto *cached = std::any_cast<AnnotationMark>(&cache)) {
        return *cached;
    }
    cache = std::move(mark);
    return *std::any_cast<AnnotationMark>(&cache);
}

// Only outlines are tested against `visible`; the other kinds are passed straight to their
// painting functions. An outline is in page units, so its bounds are mapped to painter coordinates
// before the test.
void paintAnnotationMark(QPainter &painter, const PageMapping &mapping, const AnnotationMark &mark, double pageHeight,
                         const QRectF &visible, MarkOutline outline)
{
    switch (mark.kind) {
    case AnnotationMark::Kind::none: return;
    case AnnotationMark::Kind::hairline: paintStroke(painter, mapping, mark.stroke, mark.highlighter); return;
    case AnnotationMark::Kind::rects: paintTextHighlight(painter, mapping, mark.rects); return;
    case AnnotationMark::Kind::noteMarker: paintNoteMarker(painter, mapping, mark.note, pageHeight); return;
    case AnnotationMark::Kind::outline: break;
    }
    const QTransform toScreen = mapping.transform();
    if (!toScreen.mapRect(mark.outlineBounds).intersects(visible)) {
        return;
    }
    painter.save();
    painter.setCompositionMode(mark.mode);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark.color);
    // Combining puts the page mapping in front of the painter's own transform: page units go to
    // painter coordinates, then to the device. Replacing the transform would lose any offset or
    // scale the caller had set; restore() below removes the mapping again.
    painter.setTransform(toScreen, /*combine=*/true);
    painter.drawPath(outline == MarkOutline::worker ? mark.workerOutline : mark.outline);
    painter.restore();
}

QRectF annotationMarkBounds(const PageMapping &mapping, const AnnotationMark &mark, double pageHeight)
{
    // One pixel around what is filled holds the antialiased edge.
    constexpr double kEdge = 1.5;
    QRectF bounds;
    switch (mark.kind) {
    case AnnotationMark::Kind::none: return {};
    case AnnotationMark::Kind::outline: bounds = mapping.transform().mapRect(mark.outlineBounds); break;
    // first() needs at least one point, which strokeMark ensures by making hairlines only from two
    // points or more.
    case AnnotationMark::Kind::hairline: {
        const QPointF first = mapping.toScreen(mark.stroke.points.first());
        double left = first.x(), right = first.x(), top = first.y(), bottom = first.y();
        for (const QPointF &p : mark.stroke.points) {
            const QPointF onScreen = mapping.toScreen(p);
            left = std::min(left, onScreen.x());
            right = std::max(right, onScreen.x());
            top = std::min(top, onScreen.y());
            bottom = std::max(bottom, onScreen.y());
        }
        // A cosmetic pen one pixel wide.
        bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-1, -1, 1, 1);
        break;
    }
    case AnnotationMark::Kind::rects:
        for (const PdfHighlightRect &rect : mark.rects.rects) {
            const QRectF onScreen = mapping.toScreen(rect);
            // The same test as in paintTextHighlight, so that rectangles which are not painted do
            // not widen the bounds.
            if (onScreen.width() > 0 && onScreen.height() > 0) {
                bounds = bounds.united(onScreen);
            }
        }
        break;
    case AnnotationMark::Kind::noteMarker: {
        const auto g = noteMarkerGeometry(mapping.toScreen(mark.note.anchorOrDefault(pageHeight)), mapping.scale());
        if (!g) {
            return {};
        }
        // Half of the wider pen lies outside the square, and the shadow reaches further down. At
        // scale 1 that is 0.56 on three sides and 0.56 + 0.96 = 1.52 below.
        const double pen = std::max(g->borderWidth, g->lineWidth) / 2;
        bounds = g->square.adjusted(-pen, -pen, pen, pen + g->shadowOffset);
        break;
    }
    }
    // This has to come before the edge is added, or a mark that draws nothing would get a
    // rectangle 3 pixels wide. A level hairline passes, since its one-pixel allowance above
    // already gave it a height of 2.
    if (bounds.isEmpty()) {
        return {};
    }
    return bounds.adjusted(-kEdge, -kEdge, kEdge, kEdge);
}

// List order is painting order, so later records lie over earlier ones. Marks not made yet are
// made here, during painting.
void paintPageAnnotations(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page,
                          const QList<PdfAnnotationRecord> &records)
{
    const PageMapping mapping(pageRect, page);
    const QRectF visible = visibleArea(painter);
    for (const PdfAnnotationRecord &record : records) {
        if (record.pageNumber == page.number) {
            paintAnnotationMark(painter, mapping, annotationMarkOf(record), page.height, visible);
        }
    }
}

// The returned range points into `pageTexts` and must not outlive that entry or a change of the
// hash.
std::optional<PageTextRange> selectionRangeForPage(int p, const QHash<int, PageTextGeometry> &pageTexts,
                                                   const TextSelectionEnds &selection)
{
    const int a = selection.start.pageNumber;
    const int b = selection.end.pageNumber;
    const auto text = pageTexts.constFind(p);
    const PageTextGeometry *page = text == pageTexts.constEnd() ? nullptr : &text.value();
    // Despite its name this is the number of boxes, used as the exclusive end of a range.
    const auto lastIndex = [page] { return page ? static_cast<int>(page->charBoxes.size()) : 0; };
    if (a == b) {
        if (p != a || !page) {
            return std::nullopt;
        }
        // Taking the lower and higher index accepts ends in either order: 7 and 3 give [3, 8).
        const int low = std::min(selection.start.charIndex, selection.end.charIndex);
        const int high = std::max(selection.start.charIndex, selection.end.charIndex);
        return PageTextRange{page, low, high + 1};
    }
    // From here on the start is taken to lie on the earlier page. For a selection from index 10 on
    // page 2 to index 5 on page 4, a page 2 with 50 boxes gives [10, 50) and page 4 gives [0, 6).
    if (p == a) {
        return page ? std::optional<PageTextRange>(PageTextRange{page, selection.start.charIndex, lastIndex()})
                    : std::nullopt;
    }
    if (p == b) {
        return page ? std::optional<PageTextRange>(PageTextRange{page, 0, selection.end.charIndex + 1})
                    : std::nullopt;
    }
    if (p > std::min(a, b) && p < std::max(a, b) && page && !page->charBoxes.isEmpty()) {
        return PageTextRange{page, 0, lastIndex()};
    }
    return std::nullopt;
}

std::pair<QList<PdfHighlightRect>, QString> selectionHighlightRects(std::optional<int> startIndex,
                                                                    std::optional<int> endIndex,
                                                                    const PageTextRange &range, double pageHeight,
                                                                    double pageWidth)
{
    if (!range.page) {
        return {};
    }
    const QList<PdfHighlightRect> &boxes = range.page->charBoxes;
    const int n = static_cast<int>(boxes.size());
    // The end is limited first and the start then to the end, so a range beyond the boxes or a
    // reversed one becomes empty instead of reading out of bounds.
    const int end = std::clamp(range.end, 0, n);
    const int start = std::clamp(range.start, 0, end);

    QList<PdfHighlightRect> kept;
    QList<int> keptIndex;
    for (int i = start; i < end; ++i) {
        const PdfHighlightRect &box = boxes.at(i);
        // Boxes without area are left out. PDF y grows upwards, so a proper box has its top above
        // its bottom in value.
        if (box.left < box.right && box.top > box.bottom) {
            kept.append(box);
            keptIndex.append(i);
        }
    }
    // Translates a character index into a position in `kept`, which is what the column clipping
    // works with. If characters 3, 5 and 6 were kept, index 5 becomes position 1, and index 4
    // becomes none.
    const auto positionOf = [&keptIndex](std::optional<int> index) -> std::optional<int> {
        if (!index) {
            return std::nullopt;
        }
        const qsizetype at = keptIndex.indexOf(*index);
        return at < 0 ? std::nullopt : std::optional<int>(static_cast<int>(at));
    };
    const QList<int> positions = columnClippedCharIndices(kept, positionOf(startIndex), positionOf(endIndex));

    QList<PdfHighlightRect> taken;
    QString text;
    taken.reserve(positions.size());
    for (const int position : positions) {
        taken.append(kept.at(position));
        const int index = keptIndex.at(position);
        // The text may be shorter than the list of boxes, so a box without a character still gives
        // a rectangle but no text.
        if (index >= 0 && index < range.page->text.size()) {
            text.append(range.page->text.at(index));
        }
    }
    return {tightHighlightRects(taken, pageHeight, pageWidth), text};
}

void paintLiveTextSelection(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page,
                            const std::optional<TextSelectionEnds> &selection, const QColor &color,
                            const QHash<int, PageTextGeometry> &pageTexts)
{
    if (!selection) {
        return;
    }
    const auto range = selectionRangeForPage(page.number, pageTexts, *selection);
    if (!range) {
        return;
    }
    // An end on another page is passed as none, because its index counts characters of that page
    // and would name a wrong one here.
    const std::optional<int> startIndex = selection->start.pageNumber == page.number
                                              ? std::optional<int>(selection->start.charIndex)
                                              : std::nullopt;
    const std::optional<int> endIndex =
        selection->end.pageNumber == page.number ? std::optional<int>(selection->end.charIndex) : std::nullopt;
    const auto [rects, text] = selectionHighlightRects(startIndex, endIndex, *range, page.height, page.width);
    const PageMapping mapping(pageRect, page);
    // The colour's alpha serves as the opacity; the resulting paint is opaque and multiplied in,
    // as for a stored highlight.
    const MarkerPaint paint = markerPaint(color, color.alphaF());
    painter.save();
    painter.setCompositionMode(paint.mode);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paint.color);
    for (const PdfHighlightRect &rect : rects) {
        const QRectF onScreen = mapping.toScreen(rect);
        if (onScreen.width() > 0 && onScreen.height() > 0) {
            painter.drawRect(onScreen);
        }
    }
    painter.restore();
}

} // namespace vardek::pdf_annotations
