#pragma once

// The three versioned payloads that travel in an annotation record's "data" object:
// "vardek.note.v1", "vardek.stroke.v1" and "vardek.textHighlight.v1", and the small geometric
// tests that the eraser, the note picker and the painter apply to them.
//
// Geometry is in PDF page space: points, origin at the page's lower-left corner, y upwards.
// The readers (tryParse) never throw: anything unusable gives none.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace vardek::pdf_annotations {

namespace schemas {
inline constexpr char kNote[] = "vardek.note.v1";
inline constexpr char kStroke[] = "vardek.stroke.v1";
inline constexpr char kTextHighlight[] = "vardek.textHighlight.v1";
} // namespace schemas

// The payload readers' number rule: a JSON number (integer or real) is a real; a text is read as
// a decimal real after trimming surrounding white space; anything else, a text that is not a
// number, or a value that is not finite counts as absent.
std::optional<double> readPayloadNumber(const QJsonValue &value);

// Colour rule A (strokes): an integer as it is (its low 32 bits); a text trimmed and, without
// regard to case, the names yellow, red, blue, green and black; any other text loses one leading
// "#", gets "FF" in front when six characters remain and is read as hexadecimal when eight
// remain. Everything else gives none.
std::optional<quint32> parseStrokeColor(const QJsonValue &value);
// Colour rule B (text highlights): rule A without the names.
std::optional<quint32> parseHighlightColor(const QJsonValue &value);

// left, top, right, bottom in page space; left <= right, bottom <= top.
struct PdfHighlightRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    double width() const { return right - left; }
    double height() const { return top - bottom; }

    // An array of at least four elements whose first four read by the number rule; a rect with
    // left > right or top < bottom is refused.
    static std::optional<PdfHighlightRect> tryParse(const QJsonValue &value);
    // [left, top, right, bottom]
    QJsonValue toJson() const;
    // With a 3-point slack on every side, bounds included.
    bool containsPoint(QPointF point) const;

    friend bool operator==(const PdfHighlightRect &, const PdfHighlightRect &) = default;
};

struct PdfNotePayload {
    QString text;
    std::optional<QPointF> anchor;
    std::optional<double> pageWidth;
    std::optional<double> pageHeight;

    static std::optional<PdfNotePayload> tryParse(const QJsonObject &json);
    QJsonObject toJson() const;
    // The anchor, or (16, pageHeight - 16): 16 points in from the page's upper-left corner.
    QPointF anchorOrDefault(double pageHeight) const;
    PdfNotePayload copyWithText(const QString &newText) const;

    friend bool operator==(const PdfNotePayload &, const PdfNotePayload &) = default;
};

struct PdfStrokePayload {
    quint32 argb = 0xFF000000;
    double width = 2.0;
    double opacity = 1.0;
    QList<QPointF> points;
    double pageWidth = 1.0;
    double pageHeight = 1.0;

    // The current form (schema "vardek.stroke.v1", or a "points" array), else the legacy form
    // built on a "bounds" box.
    static std::optional<PdfStrokePayload> tryParse(const QJsonObject &json);
    QJsonObject toJson() const;
    // Squared distance from the point to the polyline; +infinity with fewer than two points.
    double distanceSquaredTo(QPointF point) const;

    friend bool operator==(const PdfStrokePayload &, const PdfStrokePayload &) = default;
};

struct PdfTextHighlightPayload {
    quint32 argb = 0xFFFFEB3B;
    double opacity = 0.4;
    QList<PdfHighlightRect> rects;
    double pageWidth = 1.0;
    double pageHeight = 1.0;
    QString text;

    static std::optional<PdfTextHighlightPayload> tryParse(const QJsonObject &json);
    QJsonObject toJson() const;
    bool containsPoint(QPointF point) const;

    friend bool operator==(const PdfTextHighlightPayload &, const PdfTextHighlightPayload &) = default;
};

// Squared distance from p to the segment a–b (to a when the segment is shorter than 0.01).
double distSqPointToSegment(QPointF p, QPointF a, QPointF b);

} // namespace vardek::pdf_annotations
