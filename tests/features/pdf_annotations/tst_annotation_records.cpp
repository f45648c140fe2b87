// Annotation records and payloads: exact round trips of every record kind, the record's parse
// table and the payload readers' rules.

#include "core/network/json_read.h"
#include "features/pdf_annotations/domain/annotation_json.h"
#include "features/pdf_annotations/domain/pdf_annotation_record.h"
#include "features/pdf_annotations/presentation/painting/annotation_painter.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace vardek;
using namespace vardek::pdf_annotations;

namespace {

// Feeds literal JSON text to the annotation record and payload readers and checks what comes back,
// either as exact bytes or as single fields. Most slots are table-driven: a `_data` slot fills
// named columns and the slot of the same name fetches one row at a time. Text goes through
// `object` or `value` first, then through `fromJson`, `tryParse` or a number or colour reader.
// Records report bad input by throwing, while payload readers return an empty optional, so the two
// are tested differently. No state is shared between slots.
QJsonObject object(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Both checks are needed, because a top-level list parses without an error yet is no object.
    // Aborting here keeps a misspelt fixture from passing as an input that the reader under test
    // refused.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qFatal("fixture is not a JSON object: %s", text.constData());
    }
    return document.object();
}

QJsonValue value(const QByteArray &text)
{
    // QJsonDocument holds a list or an object at its top level, so a bare scalar is wrapped in a
    // list and taken out again. A text that does not parse gives an empty list, and `at(0)` is
    // then undefined instead of an abort.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

} // namespace

class AnnotationRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripIsExact_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The text fixes the key order as well as the values. QJsonObject keeps its keys sorted,
        // so an order that starts with id, userId, type has to come from the writer.
        QTest::newRow("note with anchor and page size")
            << QByteArray("{\"id\":\"a1\",\"userId\":\"user-1\",\"type\":\"NOTE\",\"visibility\":\"PRIVATE\",\"pageNumber\":3,"
                          "\"data\":{\"schema\":\"vardek.note.v1\",\"text\":\"Check \\\"this\\\"\\nand \\\\ that\",\"x\":16.0,\"y\":776.0,"
                          "\"pageWidth\":612.0,\"pageHeight\":792.0},\"updatedAt\":\"2026-01-15T09:00:00.000Z\",\"pending\":false}");
        // Fraction digits follow the value: six for .123456, three for .500. Optional keys appear
        // just when they are set, deviceId before updatedAt and deletedAt after it, while an empty
        // userId is still written out.
        QTest::newRow("shared note, device, deleted, microseconds")
            << QByteArray("{\"id\":\"n2\",\"userId\":\"\",\"type\":\"NOTE\",\"visibility\":\"SHARED\",\"pageNumber\":1,"
                          "\"data\":{\"schema\":\"vardek.note.v1\",\"text\":\"Instructor tip\"},\"deviceId\":\"dev-9\","
                          "\"updatedAt\":\"2026-01-15T09:00:00.123456Z\",\"deletedAt\":\"2026-01-16T10:11:12.500Z\",\"pending\":true}");
        // The points straddle the limits of exponent notation: 0.000001 stays plain but 1e-7 does
        // not, and a value near 1.2e20 stays plain while 1.5e+21 does not. The colour is above the
        // signed 32-bit range, so it must not pass through an int.
        QTest::newRow("ink stroke with tiny, huge and fractional reals")
            << QByteArray("{\"id\":\"s1\",\"userId\":\"user-1\",\"type\":\"DRAWING\",\"visibility\":\"PRIVATE\",\"pageNumber\":2,"
                          "\"data\":{\"schema\":\"vardek.stroke.v1\",\"color\":4293212469,\"width\":2.0,\"opacity\":1.0,"
                          "\"pageWidth\":612.0,\"pageHeight\":792.0,\"points\":[[100.5,200.25],[0.000001,1e-7],"
                          "[1.5e+21,123456789012345680000.0],[-0.1,0.30000000000000004]]},"
                          "\"updatedAt\":\"2026-01-15T09:00:00.001Z\",\"pending\":true}");
        // A marker carries the same stroke schema as ink but the type HIGHLIGHT, which the next
        // row's text highlight uses too. The type alone therefore does not tell which payload a
        // record holds.
        QTest::newRow("marker stroke")
            << QByteArray("{\"id\":\"m1\",\"userId\":\"user-1\",\"type\":\"HIGHLIGHT\",\"visibility\":\"PRIVATE\",\"pageNumber\":1,"
                          "\"data\":{\"schema\":\"vardek.stroke.v1\",\"color\":4294961979,\"width\":14.0,\"opacity\":0.45,"
                          "\"pageWidth\":612.0,\"pageHeight\":792.0,\"points\":[[72.0,700.0],[300.0,700.0]]},"
                          "\"updatedAt\":\"2026-01-15T09:00:00.000Z\",\"pending\":false}");
        QTest::newRow("text highlight with non-ASCII and control characters")
            << QByteArray("{\"id\":\"h1\",\"userId\":\"user-1\",\"type\":\"HIGHLIGHT\",\"visibility\":\"PRIVATE\","
                          "\"pageNumber\":4,\"data\":{\"schema\":\"vardek.textHighlight.v1\",\"color\":4294961979,"
                          "\"opacity\":0.4,\"pageWidth\":612.0,\"pageHeight\":792.0,\"rects\":[[72.0,700.5,300.25,688.0],"
                          "[72.0,686.0,150.0,674.0]],\"text\":\"tab\\there \xC3\xA9 \xE2\x80\xA8 \\u0001\\u001f\\b\\f\\r\"},"
                          "\"updatedAt\":\"2026-01-15T09:00:00.000Z\",\"pending\":false}");
        // With no schema in the data the whole numbers stay 100 and not 100.0, unlike the
        // coordinates in the rows above. The old form is also not upgraded to points when it is
        // written back.
        QTest::newRow("legacy bounds stroke kept as it is")
            << QByteArray("{\"id\":\"l1\",\"userId\":\"user-2\",\"type\":\"HIGHLIGHT\",\"visibility\":\"SHARED\",\"pageNumber\":1,"
                          "\"data\":{\"bounds\":[100,200,50,-30],\"color\":\"yellow\"},"
                          "\"updatedAt\":\"2025-11-02T08:30:00.000Z\",\"pending\":false}");
        // SHAPE comes back as SHAPE, whereas the CIRCLE of `recordFields_data` turns into NOTE.
        // The data's unfamiliar keys are carried through, with 5 kept whole and 1.5 kept
        // fractional.
        QTest::newRow("type this client does not make")
            << QByteArray("{\"id\":\"u1\",\"userId\":\"user-3\",\"type\":\"SHAPE\",\"visibility\":\"PRIVATE\",\"pageNumber\":9,"
                          "\"data\":{\"kind\":\"circle\",\"r\":5,\"z\":1.5},\"updatedAt\":\"2026-01-15T09:00:00.000Z\",\"pending\":false}");
    }

    void roundTripIsExact()
    {
        QFETCH(QByteArray, text);
        const PdfAnnotationRecord record = PdfAnnotationRecord::fromJson(object(text));
        // Bytes are compared and not parsed objects, since two objects would be equal even if the
        // key order or a number's form (612 against 612.0) had changed.
        QCOMPARE(record.toJsonText(), text);
        // And again from what was written.
        QCOMPARE(PdfAnnotationRecord::fromJson(object(record.toJsonText())).toJsonText(), text);
    }

    // These payloads are filled in as structs and never parsed, so the order and number form come
    // from `toJson` and `encodeAnnotationPayload` together, with no input text to imitate.
    void payloadsBuiltHereWriteInSchemaOrder()
    {
        PdfStrokePayload stroke;
        stroke.argb = 0xFFE53935;
        // A whole number assigned to a real field must still be written with its fraction, here as
        // 2.0.
        stroke.width = 2;
        stroke.opacity = 0.5;
        stroke.points = {QPointF(1, 2), QPointF(3.25, 4)};
        stroke.pageWidth = 612;
        stroke.pageHeight = 792;
        QCOMPARE(encodeAnnotationPayload(stroke.toJson()),
                 QByteArray("{\"schema\":\"vardek.stroke.v1\",\"color\":4293212469,\"width\":2.0,\"opacity\":0.5,"
                            "\"pageWidth\":612.0,\"pageHeight\":792.0,\"points\":[[1.0,2.0],[3.25,4.0]]}"));

        // The page height is unset, and the expected text has no pageHeight key at all, not a null
        // one.
        PdfNotePayload note{QStringLiteral("Hi"), QPointF(10, 20), 612.0, std::nullopt};
        QCOMPARE(encodeAnnotationPayload(note.toJson()),
                 QByteArray("{\"schema\":\"vardek.note.v1\",\"text\":\"Hi\",\"x\":10.0,\"y\":20.0,\"pageWidth\":612.0}"));

        // Colour and opacity are left alone here, so the expected 4294961979 (0xFFFFEB3B) and 0.4
        // are the struct's own defaults.
        PdfTextHighlightPayload highlight;
        highlight.rects = {PdfHighlightRect{1, 9, 5, 2}};
        highlight.pageWidth = 612;
        highlight.pageHeight = 792;
        highlight.text = QStringLiteral("word");
        QCOMPARE(encodeAnnotationPayload(highlight.toJson()),
                 QByteArray("{\"schema\":\"vardek.textHighlight.v1\",\"color\":4294961979,\"opacity\":0.4,"
                            "\"pageWidth\":612.0,\"pageHeight\":792.0,\"rects\":[[1.0,9.0,5.0,2.0]],\"text\":\"word\"}"));
    }

    // `field` names a key of the JSON written back, not of the input, and `expected` is its value
    // as text. Rows therefore show what a lenient reading settles on after one pass through the
    // record.
    void recordFields_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // The fragment has no braces, so that a row can append one more key. Rows that change a
        // key already in it spell out the whole object, because appending would give the key
        // twice.
        const QByteArray base = "\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\"";
        QTest::newRow("unknown type reads as a note") << QByteArray("{\"id\":\"r\",\"type\":\"CIRCLE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\"}")
                                                      << "type" << "NOTE";
        QTest::newRow("underline is kept") << QByteArray("{\"id\":\"r\",\"type\":\"UNDERLINE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\"}")
                                           << "type" << "UNDERLINE";
        QTest::newRow("visibility absent") << "{" + base + "}" << "visibility" << "PRIVATE";
        // The match is on exact case: "shared" is not "SHARED" and falls back to PRIVATE, so a
        // value the reader does not know never makes a mark more visible.
        QTest::newRow("visibility lower case") << "{" + base + ",\"visibility\":\"shared\"}" << "visibility" << "PRIVATE";
        QTest::newRow("visibility null") << "{" + base + ",\"visibility\":null}" << "visibility" << "PRIVATE";
        QTest::newRow("visibility shared") << "{" + base + ",\"visibility\":\"SHARED\"}" << "visibility" << "SHARED";
        // Just the literal true counts as pending; the text "true" reads as false without an
        // error.
        QTest::newRow("pending as text") << "{" + base + ",\"pending\":\"true\"}" << "pending" << "false";
        QTest::newRow("pending literal") << "{" + base + ",\"pending\":true}" << "pending" << "true";
        // An absent key would also read as an empty text in `recordFields`, so this row proves
        // that null is accepted, not that the key is written.
        QTest::newRow("user id null") << "{" + base + ",\"userId\":null}" << "userId" << "";
        // The hour of offset is taken off, 10:00 at +01:00 becoming 09:00Z, and the fraction .25
        // is padded to three digits.
        QTest::newRow("offset written in UTC")
            << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T10:00:00.25+01:00\"}")
            << "updatedAt" << "2026-01-15T09:00:00.250Z";
        // The seventh digit is cut off and not rounded; rounding .1234567 would give .123457.
        QTest::newRow("more than six fraction digits")
            << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00.1234567Z\"}")
            << "updatedAt" << "2026-01-15T09:00:00.123456Z";
        QTest::newRow("deletedAt null") << "{" + base + ",\"deletedAt\":null}" << "deletedAt" << "";
    }

    void recordFields()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const QJsonObject written = PdfAnnotationRecord::fromJson(object(text)).toJson();
        const QJsonValue actual = written.value(field);
        // `toString` on a boolean value returns an empty text, so booleans need their own
        // comparison.
        if (actual.isBool()) {
            QCOMPARE(actual.toBool() ? QStringLiteral("true") : QStringLiteral("false"), expected);
        } else {
            QCOMPARE(actual.toString(), expected);
        }
    }

    // Each row is a valid record with one thing wrong, so the throw can be put down to that key.
    // Together with `recordFields_data` it draws the line between values that fall back and values
    // that are refused.
    void recordReadFails_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("id missing") << QByteArray("{\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\"}");
        QTest::newRow("id a number") << QByteArray("{\"id\":5,\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\"}");
        QTest::newRow("type missing") << QByteArray("{\"id\":\"r\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\"}");
        // The page must be a whole JSON number. The text "1" in the next row is refused as well,
        // although `readPayloadNumber` accepts numbers written as text inside a payload.
        QTest::newRow("page a real") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1.5,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\"}");
        QTest::newRow("page text") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":\"1\",\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\"}");
        QTest::newRow("data a list") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":[],\"updatedAt\":\"2026-01-15T09:00:00Z\"}");
        QTest::newRow("updatedAt missing") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{}}");
        QTest::newRow("updatedAt no date") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"yesterday\"}");
        // The text has the right shape but month 13, so the reader has to check ranges as well as
        // the pattern.
        QTest::newRow("updatedAt bad month") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-13-01T00:00:00Z\"}");
        // An unknown text falls back to PRIVATE and so does null, but a value of another JSON type
        // is an error.
        QTest::newRow("visibility a number") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\",\"visibility\":1}");
        QTest::newRow("userId a number") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\",\"userId\":7}");
        QTest::newRow("deviceId a list") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\",\"deviceId\":[]}");
        // A null deletedAt means not deleted, while a text that is no date throws and is not taken
        // as absent.
        QTest::newRow("deletedAt no date") << QByteArray("{\"id\":\"r\",\"type\":\"NOTE\",\"pageNumber\":1,\"data\":{},\"updatedAt\":\"2026-01-15T09:00:00Z\",\"deletedAt\":\"soon\"}");
    }

    void recordReadFails()
    {
        QFETCH(QByteArray, text);
        // An exception of any other type fails the row too. A faulty fixture cannot pass as the
        // expected throw, because `object` aborts the program instead of throwing.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, PdfAnnotationRecord::fromJson(object(text)));
    }

    void ownership()
    {
        // A new record has an empty userId. Comparing the two ids alone would make it belong to a
        // viewer whose id is empty too, so an empty owner has to be ruled out first.
        PdfAnnotationRecord anonymous;
        QVERIFY(!anonymous.isOwnedBy(QString()));
        QVERIFY(!anonymous.isOwnedBy(QStringLiteral("user-1")));
        PdfAnnotationRecord mine;
        mine.userId = QStringLiteral("user-1");
        QVERIFY(mine.isOwnedBy(QStringLiteral("user-1")));
        QVERIFY(!mine.isOwnedBy(QStringLiteral("user-2")));
    }

    void notePayload()
    {
        // A note needs no schema, unlike a text highlight, which is refused without one.
        const auto withoutSchema = PdfNotePayload::tryParse(object("{\"text\":\"plain\"}"));
        QVERIFY(withoutSchema);
        QCOMPARE(withoutSchema->text, QStringLiteral("plain"));

        // An anchor needs both coordinates, so a lone x is dropped. The default then lies 16 in
        // from the top left corner: on a page 792 high that is y = 792 - 16 = 776, with y growing
        // upwards.
        const auto halfAnchor = PdfNotePayload::tryParse(object("{\"text\":\"t\",\"x\":5}"));
        QVERIFY(halfAnchor && !halfAnchor->anchor);
        QCOMPARE(halfAnchor->anchorOrDefault(792), QPointF(16, 776));

        // Coordinates may come as text with blanks around them, following the rule that
        // `numberRule` checks.
        const auto textAnchor = PdfNotePayload::tryParse(object("{\"text\":\"t\",\"x\":\" 5.5 \",\"y\":\"7\"}"));
        QCOMPARE(textAnchor->anchor, std::optional<QPointF>(QPointF(5.5, 7)));

        // The text has to be a string. The payload reader answers with an empty optional here and
        // does not throw.
        QVERIFY(!PdfNotePayload::tryParse(object("{\"text\":5}")));
        const auto copy = textAnchor->copyWithText(QStringLiteral("new"));
        QCOMPARE(copy.text, QStringLiteral("new"));
        QCOMPARE(copy.anchor, textAnchor->anchor);
    }

    void strokePayload()
    {
        // Without a schema the points are read leniently: "3" and "4" count as numbers, while [5]
        // and "x" are skipped. Two points are left, and the missing colour, width and opacity
        // become opaque black, 2 and 1.
        const auto noSchema = PdfStrokePayload::tryParse(object("{\"points\":[[1,2],[\"3\",\"4\"],[5],\"x\"]}"));
        QVERIFY(noSchema);
        QCOMPARE(noSchema->points, (QList<QPointF>{QPointF(1, 2), QPointF(3, 4)}));
        QCOMPARE(noSchema->argb, 0xFF000000u);
        QCOMPARE(noSchema->width, 2.0);
        QCOMPARE(noSchema->opacity, 1.0);

        // Here only one of the two points is whole, and the payload is refused.
        QVERIFY(!PdfStrokePayload::tryParse(object("{\"schema\":\"vardek.stroke.v1\",\"points\":[[1,2],[3]]}")));
        // The old bounds form is accepted just when no schema is named; a payload that claims the
        // stroke schema must have points.
        QVERIFY(!PdfStrokePayload::tryParse(object("{\"schema\":\"vardek.stroke.v1\",\"bounds\":[1,2,3,4]}")));

        // Bounds are x, y, width and height. The stroke runs along the middle: y = 200 + (-30 / 2)
        // = 185, from x = 100 to 100 + 50 = 150. Its width of 24 is 0.8 of the height's magnitude,
        // so a negative height still gives a positive width.
        const auto legacy = PdfStrokePayload::tryParse(object("{\"bounds\":[100,200,50,-30]}"));
        QVERIFY(legacy);
        QCOMPARE(legacy->points, (QList<QPointF>{QPointF(100, 185), QPointF(150, 185)}));
        QCOMPARE(legacy->width, 24.0);
        QCOMPARE(legacy->opacity, 0.45);
        QCOMPARE(legacy->argb, 0xFFFFFF00u);
        // 0.8 of a height of 2 would be 1.6, but the width does not fall below 4.
        QCOMPARE(PdfStrokePayload::tryParse(object("{\"bounds\":[0,0,10,2]}"))->width, 4.0);
        QVERIFY(!PdfStrokePayload::tryParse(object("{\"bounds\":[1,2,3]}")));
        QVERIFY(!PdfStrokePayload::tryParse(object("{\"bounds\":[1,2,3,\"x\"]}")));
    }

    // Every row goes through both colour readers, because they differ on names: a stroke accepts
    // them and a highlight does not.
    void colours_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("stroke");    // -1: none
        QTest::addColumn<qint64>("highlight"); // -1: none
        // Names are trimmed and matched without regard to case before they are looked up.
        QTest::newRow("name with blanks") << QByteArray("\" Yellow \"") << qint64(0xFFFFEB3B) << qint64(-1);
        QTest::newRow("red") << QByteArray("\"RED\"") << qint64(0xFFF44336) << qint64(-1);
        // Six digits carry no alpha, so the colour is made opaque: e53935 becomes 0xFFE53935. The
        // hash sign is optional, as the next row shows.
        QTest::newRow("hash six") << QByteArray("\"#e53935\"") << qint64(0xFFE53935) << qint64(0xFFE53935);
        // With eight digits the first pair is the alpha, here 0x80, and not the last pair as in
        // CSS.
        QTest::newRow("eight") << QByteArray("\"80FF0000\"") << qint64(0x80FF0000) << qint64(0x80FF0000);
        QTest::newRow("three") << QByteArray("\"f00\"") << qint64(-1) << qint64(-1);
        QTest::newRow("not hex") << QByteArray("\"zzzzzz\"") << qint64(-1) << qint64(-1);
        QTest::newRow("integer") << QByteArray("4293212469") << qint64(0xFFE53935) << qint64(0xFFE53935);
        QTest::newRow("real") << QByteArray("1.5") << qint64(-1) << qint64(-1);
        QTest::newRow("list") << QByteArray("[1]") << qint64(-1) << qint64(-1);
    }

    void colours()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, stroke);
        QFETCH(qint64, highlight);
        // A colour can be as large as 0xFFFFFFFF, which does not fit a signed 32-bit number.
        // Widening to 64 bits leaves -1 free to mean no colour.
        const auto asNumber = [](std::optional<quint32> c) { return c ? qint64(*c) : qint64(-1); };
        QCOMPARE(asNumber(parseStrokeColor(value(json))), stroke);
        QCOMPARE(asNumber(parseHighlightColor(value(json))), highlight);
    }

    void numberRule_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("expected"); // NaN: absent
        // NaN can stand for no value because the reader itself never yields it: the "NaN" row
        // expects absence.
        const double none = std::nan("");
        QTest::newRow("integer") << QByteArray("3") << 3.0;
        QTest::newRow("real") << QByteArray("2.5") << 2.5;
        QTest::newRow("text") << QByteArray("\" -4.25 \"") << -4.25;
        QTest::newRow("text with plus and exponent") << QByteArray("\"+1e2\"") << 100.0;
        QTest::newRow("text not a number") << QByteArray("\"4px\"") << none;
        QTest::newRow("empty text") << QByteArray("\" \"") << none;
        QTest::newRow("NaN text") << QByteArray("\"NaN\"") << none;
        QTest::newRow("infinity text") << QByteArray("\"inf\"") << none;
        // A boolean is not taken as 1 or 0.
        QTest::newRow("boolean") << QByteArray("true") << none;
        QTest::newRow("null") << QByteArray("null") << none;
    }

    void numberRule()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, expected);
        const auto read = readPayloadNumber(value(json));
        // NaN is unequal even to itself, so the marker has to be found with `isnan` before the
        // values are compared.
        if (std::isnan(expected)) {
            QVERIFY(!read);
        } else {
            QCOMPARE(read, std::optional<double>(expected));
        }
    }

    void textHighlightPayload()
    {
        QVERIFY(!PdfTextHighlightPayload::tryParse(object("{\"rects\":[[1,9,5,2]]}")));
        // The rectangle's left edge 6 lies beyond its right edge 5, so it is dropped, and a
        // highlight with no rectangle left is refused.
        QVERIFY(!PdfTextHighlightPayload::tryParse(
            object("{\"schema\":\"vardek.textHighlight.v1\",\"rects\":[[6,9,5,2]]}")));
        QVERIFY(!PdfTextHighlightPayload::tryParse(object("{\"schema\":\"vardek.textHighlight.v1\",\"rects\":[]}")));
        // One usable rectangle is enough: the inverted one is skipped. A wrong colour or text does
        // not fail the payload either, but falls back to the default.
        const auto read = PdfTextHighlightPayload::tryParse(
            object("{\"schema\":\"vardek.textHighlight.v1\",\"color\":\"yellow\",\"rects\":[[6,9,5,2],[1,9,5,2]],\"text\":3}"));
        QVERIFY(read);
        QCOMPARE(read->rects.size(), 1);
        QCOMPARE(read->argb, 0xFFFFEB3Bu); // a name is no colour here: the default
        QCOMPARE(read->text, QString());
        QCOMPARE(read->opacity, 0.4);
    }

    void rectSlack()
    {
        // The values are left, top, right and bottom with y growing upwards. The slack is 3 and
        // includes its limit: 100 - 3 = 97 is inside and 96.99 is not, and at the top 50 + 3 = 53
        // is inside and 53.01 is not.
        const PdfHighlightRect rect{100, 50, 200, 10};
        QVERIFY(rect.containsPoint(QPointF(97, 30)));
        QVERIFY(!rect.containsPoint(QPointF(96.99, 30)));
        QVERIFY(rect.containsPoint(QPointF(203, 53)));
        QVERIFY(!rect.containsPoint(QPointF(150, 53.01)));
    }

    void strokeDistance()
    {
        // Two equal points make a segment of length zero, where projecting onto the segment would
        // divide by zero. The distance is then the one to the point: 3² + 4² = 25.
        PdfStrokePayload dot;
        dot.points = {QPointF(10, 10), QPointF(10, 10)};
        QCOMPARE(dot.distanceSquaredTo(QPointF(13, 14)), 25.0);
        PdfStrokePayload line;
        // (5, 3) is nearest to the first segment and (13, 5) to the second, each 3 away. (-4, 3)
        // lies before the start, so the projection is clamped to the end point: 4² + 3² = 25, not
        // 9.
        line.points = {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)};
        QCOMPARE(line.distanceSquaredTo(QPointF(5, 3)), 9.0);
        QCOMPARE(line.distanceSquaredTo(QPointF(13, 5)), 9.0);
        QCOMPARE(line.distanceSquaredTo(QPointF(-4, 3)), 25.0);
        // A single point forms no segment and is infinitely far from everything, even from itself,
        // so no radius reaches it.
        PdfStrokePayload single;
        single.points = {QPointF(1, 1)};
        QVERIFY(std::isinf(single.distanceSquaredTo(QPointF(1, 1))));
    }

    void strokeColourChannels()
    {
        PdfStrokePayload stroke;
        // The alpha is the part most easily lost, since a QColor constructed straight from a QRgb
        // ignores it.
        stroke.argb = 0x80FF0000;
        const QColor color = strokeColor(stroke);
        QCOMPARE(color.alpha(), 0x80);
        QCOMPARE(color.red(), 0xFF);
        QCOMPARE(color.green(), 0);
    }

    void parsedPayloadIsReadOncePerObject()
    {
        PdfAnnotationRecord record = PdfAnnotationRecord::fromJson(
            object("{\"id\":\"l1\",\"type\":\"HIGHLIGHT\",\"pageNumber\":1,\"data\":{\"bounds\":[1,2,3,4]},\"updatedAt\":\"2026-01-15T09:00:00Z\"}"));
        // The copy is made before anything has been parsed. Comparing addresses below shows that
        // both use one stored reading, where comparing values would also pass after parsing twice.
        const PdfAnnotationRecord copy = record;
        QVERIFY(std::holds_alternative<PdfStrokePayload>(record.parsedOnce()));
        // The copy shares the reading.
        QCOMPARE(&copy.parsedOnce(), &record.parsedOnce());
        // New data must replace the reading of this record alone. The copy still holds the old
        // data and must go on answering with the stroke.
        record.setData(object("{\"schema\":\"vardek.textHighlight.v1\",\"rects\":[[1,9,5,2]]}"));
        QVERIFY(std::holds_alternative<PdfTextHighlightPayload>(record.parsedOnce()));
        QVERIFY(std::holds_alternative<PdfStrokePayload>(copy.parsedOnce()));
    }
};

// No GUI application is needed, because what is used from the painter's header here is a plain
// colour calculation.
QTEST_GUILESS_MAIN(AnnotationRecordsTest)
#include "tst_annotation_records.moc"
