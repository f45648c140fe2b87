/*
 * Turns the "data" objects of notes, strokes and text highlights into typed values and back, and
 * answers distance and hit tests on them. Each reader first refuses an object that lacks its
 * essentials, then fills unreadable optional fields with defaults, so a bad colour or opacity does
 * not cost the whole mark. The functions share no state and can be called in any order. A legacy
 * "bounds" stroke is converted while being read, so writing it gives the current "points" form.
 */
#include "features/pdf_annotations/domain/pdf_annotation_payloads.h"

#include "core/network/json_write.h"

#include <QJsonArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vardek::pdf_annotations {

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Reads the whole text or nothing. from_chars ignores the locale: "1.5" and "1e3" read everywhere,
// while "1,5" stops at the comma and is refused.
std::optional<double> parseDecimal(const QString &text)
{
    const QByteArray trimmed = text.trimmed().toUtf8();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const char *first = trimmed.constData();
    const char *last = first + trimmed.size();
    // from_chars takes no "+"; a sign before another sign is refused below.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-' || *first == '+') {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars accepts a valid prefix, hence the end check: "12pt" stops at "p" and is refused.
    // It also reads "inf" and "nan" without an error, which only the finite check catches; "1e999"
    // already fails as out of range.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Six digits are taken as opaque, eight as alpha first: "#2196F3" becomes "FF2196F3" and then
// 0xFF2196F3. Signs, an "0x" prefix and inner spaces fail the digit test, and eight digits fill
// exactly 32 bits, so the sum cannot overflow.
std::optional<quint32> parseHexColor(QString text)
{
    if (text.startsWith(QLatin1Char('#'))) {
        text.remove(0, 1);
    }
    if (text.size() == 6) {
        text.prepend(QStringLiteral("FF"));
    }
    if (text.size() != 8) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (const QChar c : text) {
        int digit = 0;
        if (c >= u'0' && c <= u'9') {
            digit = c.unicode() - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c.unicode() - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c.unicode() - u'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<quint32>(digit);
    }
    return value;
}

// The shared body of both colour rules; withNames is their one difference. With it off, "red" goes
// on to parseHexColor, has three characters and gives none.
std::optional<quint32> parseColor(const QJsonValue &value, bool withNames)
{
    if (value.isDouble()) {
        if (!json::holdsInteger(value)) {
            return std::nullopt;
        }
        // An opaque colour exceeds a signed 32-bit integer (0xFFFFEB3B is 4294961979), so the
        // value is taken as 64 bits and then masked. A negative number keeps its low bits: -1
        // becomes 0xFFFFFFFF.
        return static_cast<quint32>(static_cast<quint64>(value.toInteger()) & 0xFFFFFFFFu);
    }
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString trimmed = value.toString().trimmed();
    if (withNames) {
        const QString lower = trimmed.toLower();
        if (lower == u"yellow") {
            return 0xFFFFEB3Bu;
        }
        if (lower == u"red") {
            return 0xFFF44336u;
        }
        if (lower == u"blue") {
            return 0xFF2196F3u;
        }
        if (lower == u"green") {
            return 0xFF4CAF50u;
        }
        if (lower == u"black") {
            return 0xFF000000u;
        }
    }
    return parseHexColor(trimmed);
}

double numberOr(const QJsonObject &json, const char *name, double fallback)
{
    return readPayloadNumber(json.value(QLatin1String(name))).value_or(fallback);
}

QJsonArray pointJson(QPointF point)
{
    return QJsonArray{point.x(), point.y()};
}

} // namespace

std::optional<double> readPayloadNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.isString()) {
        return parseDecimal(value.toString());
    }
    return std::nullopt;
}

std::optional<quint32> parseStrokeColor(const QJsonValue &value)
{
    return parseColor(value, /*withNames=*/true);
}

std::optional<quint32> parseHighlightColor(const QJsonValue &value)
{
    return parseColor(value, /*withNames=*/false);
}

// Projects p onto the line through a and b as a fraction t of the segment; the clamp keeps the
// nearest point between the ends. For a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3, clamped
// to 1, so the nearest point is b and the result is 9 + 16 = 25.
double distSqPointToSegment(QPointF p, QPointF a, QPointF b)
{
    const double abx = b.x() - a.x();
    const double aby = b.y() - a.y();
    const double lengthSquared = abx * abx + aby * aby;
    if (lengthSquared > 0.0001) {
        double t = ((p.x() - a.x()) * abx + (p.y() - a.y()) * aby) / lengthSquared;
        t = std::clamp(t, 0.0, 1.0);
        const double dx = p.x() - (a.x() + t * abx);
        const double dy = p.y() - (a.y() + t * aby);
        return dx * dx + dy * dy;
    }
    const double dx = p.x() - a.x();
    const double dy = p.y() - a.y();
    return dx * dx + dy * dy;
}

// --- PdfHighlightRect

std::optional<PdfHighlightRect> PdfHighlightRect::tryParse(const QJsonValue &value)
{
    if (!value.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    if (array.size() < 4) {
        return std::nullopt;
    }
    const auto left = readPayloadNumber(array.at(0));
    const auto top = readPayloadNumber(array.at(1));
    const auto right = readPayloadNumber(array.at(2));
    const auto bottom = readPayloadNumber(array.at(3));
    // Equal edges pass, so a rect of zero width or height is accepted; elements after the fourth
    // are ignored.
    if (!left || !top || !right || !bottom || *left > *right || *top < *bottom) {
        return std::nullopt;
    }
    return PdfHighlightRect{*left, *top, *right, *bottom};
}

QJsonValue PdfHighlightRect::toJson() const
{
    return QJsonArray{left, top, right, bottom};
}

bool PdfHighlightRect::containsPoint(QPointF point) const
{
    return point.x() >= left - 3 && point.x() <= right + 3 && point.y() >= bottom - 3 && point.y() <= top + 3;
}

// --- PdfNotePayload

std::optional<PdfNotePayload> PdfNotePayload::tryParse(const QJsonObject &json)
{
    // The schema is not checked: a string under "text", even an empty one, is all a note needs.
    const QJsonValue text = json.value(u"text");
    if (!text.isString()) {
        return std::nullopt;
    }
    PdfNotePayload note;
    note.text = text.toString();
    const auto x = readPayloadNumber(json.value(u"x"));
    const auto y = readPayloadNumber(json.value(u"y"));
    // A lone x or y is dropped and the note counts as unplaced; anchorOrDefault then supplies its
    // position.
    if (x && y) {
        note.anchor = QPointF(*x, *y);
    }
    note.pageWidth = readPayloadNumber(json.value(u"pageWidth"));
    note.pageHeight = readPayloadNumber(json.value(u"pageHeight"));
    return note;
}

QJsonObject PdfNotePayload::toJson() const
{
    QJsonObject json;
    json.insert(u"schema", key(schemas::kNote));
    json.insert(u"text", text);
    // Absent values are left out rather than written as null or 0, so a note without an anchor
    // reads back without one.
    if (anchor) {
        json.insert(u"x", anchor->x());
        json.insert(u"y", anchor->y());
    }
    if (pageWidth) {
        json.insert(u"pageWidth", *pageWidth);
    }
    if (pageHeight) {
        json.insert(u"pageHeight", *pageHeight);
    }
    return json;
}

QPointF PdfNotePayload::anchorOrDefault(double pageHeightNow) const
{
    // Uses the height the caller passes, not the stored pageHeight: 842 gives (16, 826).
    return anchor ? *anchor : QPointF(16, pageHeightNow - 16);
}

PdfNotePayload PdfNotePayload::copyWithText(const QString &newText) const
{
    PdfNotePayload copy = *this;
    copy.text = newText;
    return copy;
}

// --- PdfStrokePayload

std::optional<PdfStrokePayload> PdfStrokePayload::tryParse(const QJsonObject &json)
{
    const QJsonValue points = json.value(u"points");
    // Either sign selects the current form, and the choice is final: an object with the stroke
    // schema but no "points" array gives none even if it holds "bounds".
    if (json.value(u"schema") == QJsonValue(key(schemas::kStroke)) || points.isArray()) {
        if (!points.isArray()) {
            return std::nullopt;
        }
        const QJsonArray array = points.toArray();
        if (array.size() <= 1) {
            return std::nullopt;
        }
        PdfStrokePayload stroke;
        for (const QJsonValue &element : array) {
            // An unreadable element is skipped and its neighbours are then joined directly.
            // Skipping can leave fewer than the two points a line needs, so the count is checked
            // again after the loop.
            if (!element.isArray()) {
                continue;
            }
            const QJsonArray pair = element.toArray();
            if (pair.size() < 2) {
                continue;
            }
            const auto x = readPayloadNumber(pair.at(0));
            const auto y = readPayloadNumber(pair.at(1));
            if (x && y) {
                stroke.points.append(QPointF(*x, *y));
            }
        }
        if (stroke.points.size() < 2) {
            return std::nullopt;
        }
        stroke.argb = parseStrokeColor(json.value(u"color")).value_or(0xFF000000u);
        stroke.width = numberOr(json, "width", 2.0);
        stroke.opacity = numberOr(json, "opacity", 1.0);
        stroke.pageWidth = numberOr(json, "pageWidth", 1.0);
        stroke.pageHeight = numberOr(json, "pageHeight", 1.0);
        return stroke;
    }

    // The legacy form: a horizontal marker line through the middle of a "bounds" box.
    const QJsonValue bounds = json.value(u"bounds");
    if (!bounds.isArray()) {
        return std::nullopt;
    }
    const QJsonArray box = bounds.toArray();
    if (box.size() < 4) {
        return std::nullopt;
    }
    QList<double> values;
    // Unlike points, no element can be skipped: a dropped one would shift the numbers after it
    // into the wrong role. An unreadable fifth element also refuses the box.
    for (const QJsonValue &element : box) {
        const auto number = readPayloadNumber(element);
        if (!number) {
            return std::nullopt;
        }
        values.append(*number);
    }
    const double x = values[0];
    const double y = values[1];
    const double width = values[2];
    const double height = values[3];
    PdfStrokePayload stroke;
    // The box is x, y, width, height, not two corners. [100, 700, 200, 12] becomes a line from
    // (100, 706) to (300, 706), 12 wide.
    stroke.points = {QPointF(x, y + height / 2), QPointF(x + width, y + height / 2)};
    // The box height becomes the line width; fabs allows for a negative height, and the limits
    // turn 2 into 4 and 40 into 24.
    stroke.width = std::clamp(std::fabs(height), 4.0, 24.0);
    stroke.opacity = 0.45;
    stroke.argb = parseStrokeColor(json.value(u"color")).value_or(0xFFFFFF00u);
    // Nothing reads the page size of a legacy stroke; it keeps what the object says, if anything.
    stroke.pageWidth = numberOr(json, "pageWidth", 1.0);
    stroke.pageHeight = numberOr(json, "pageHeight", 1.0);
    return stroke;
}

QJsonObject PdfStrokePayload::toJson() const
{
    QJsonArray pointArray;
    for (const QPointF &point : points) {
        pointArray.append(pointJson(point));
    }
    QJsonObject json;
    json.insert(u"schema", key(schemas::kStroke));
    // QJsonValue has no unsigned constructor, and a plain int would turn an opaque colour
    // negative; qint64 keeps 0xFF000000 as 4278190080.
    json.insert(u"color", static_cast<qint64>(argb));
    json.insert(u"width", width);
    json.insert(u"opacity", opacity);
    json.insert(u"pageWidth", pageWidth);
    json.insert(u"pageHeight", pageHeight);
    json.insert(u"points", pointArray);
    return json;
}

// The result is squared, which spares a root per segment, so compare it with the square of a
// reach: within 5 points means at most 25.
double PdfStrokePayload::distanceSquaredTo(QPointF point) const
{
    if (points.size() < 2) {
        return std::numeric_limits<double>::infinity();
    }
    double best = std::numeric_limits<double>::infinity();
    for (qsizetype i = 1; i < points.size(); ++i) {
        best = std::min(best, distSqPointToSegment(point, points.at(i - 1), points.at(i)));
    }
    return best;
}

// --- PdfTextHighlightPayload

std::optional<PdfTextHighlightPayload> PdfTextHighlightPayload::tryParse(const QJsonObject &json)
{
    // Stricter than the note and stroke readers: without the exact schema the object is refused,
    // which lets parseAnnotationPayload try it as a stroke.
    if (json.value(u"schema") != QJsonValue(key(schemas::kTextHighlight))) {
        return std::nullopt;
    }
    const QJsonValue rects = json.value(u"rects");
    if (!rects.isArray() || rects.toArray().isEmpty()) {
        return std::nullopt;
    }
    PdfTextHighlightPayload highlight;
    for (const QJsonValue &element : rects.toArray()) {
        // Bad rects are dropped one by one; the highlight fails only when none is left, so one
        // that was read holds at least one rect.
        if (auto rect = PdfHighlightRect::tryParse(element)) {
            highlight.rects.append(*rect);
        }
    }
    if (highlight.rects.isEmpty()) {
        return std::nullopt;
    }
    highlight.argb = parseHighlightColor(json.value(u"color")).value_or(0xFFFFEB3Bu);
    highlight.opacity = numberOr(json, "opacity", 0.4);
    highlight.pageWidth = numberOr(json, "pageWidth", 1.0);
    highlight.pageHeight = numberOr(json, "pageHeight", 1.0);
    const QJsonValue text = json.value(u"text");
    highlight.text = text.isString() ? text.toString() : QString();
    return highlight;
}

QJsonObject PdfTextHighlightPayload::toJson() const
{
    QJsonArray rectArray;
    for (const PdfHighlightRect &rect : rects) {
        rectArray.append(rect.toJson());
    }
    QJsonObject json;
    json.insert(u"schema", key(schemas::kTextHighlight));
    json.insert(u"color", static_cast<qint64>(argb));
    json.insert(u"opacity", opacity);
    json.insert(u"pageWidth", pageWidth);
    json.insert(u"pageHeight", pageHeight);
    json.insert(u"rects", rectArray);
    json.insert(u"text", text);
    return json;
}

bool PdfTextHighlightPayload::containsPoint(QPointF point) const
{
    for (const PdfHighlightRect &rect : rects) {
        if (rect.containsPoint(point)) {
            return true;
        }
    }
    return false;
}

} // namespace vardek::pdf_annotations
