// The exact JSON writer: reals in their shortest round-trip form, text escapes, member order.

#include "core/network/json_write.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using namespace vardek::json;

// Checks written bytes exactly, and for reals and strings also parses them again with Qt, so
// output that looks right but is not valid JSON fails as well.
class JsonWriteTest : public QObject {
    Q_OBJECT

private slots:
    // Plain notation is used for magnitudes from 1e-6 up to just below 1e21, and a whole number
    // there ends in .0, so 1e20 is written with 21 digits and a fraction. Outside that range an
    // exponent with its sign is used, without an added .0. The rows sit on both sides of each
    // limit. Infinity has no JSON form and becomes null.
    void reals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("integral keeps its fraction") << 2.0 << QByteArray("2.0");
        QTest::newRow("zero") << 0.0 << QByteArray("0.0");
        QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0");
        QTest::newRow("fraction") << 0.45 << QByteArray("0.45");
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
        QTest::newRow("negative") << -612.5 << QByteArray("-612.5");
        QTest::newRow("1e-6 is still fixed") << 1e-6 << QByteArray("0.000001");
        QTest::newRow("below 1e-6") << 1.5e-7 << QByteArray("1.5e-7");
        QTest::newRow("one below 1e-6") << 1e-7 << QByteArray("1e-7");
        QTest::newRow("just under 1e21") << 1e20 << QByteArray("100000000000000000000.0");
        QTest::newRow("1e21") << 1e21 << QByteArray("1e+21");
        QTest::newRow("large with digits") << 1.2345e25 << QByteArray("1.2345e+25");
        QTest::newRow("large negative") << -3e300 << QByteArray("-3e+300");
        QTest::newRow("smallest") << 5e-324 << QByteArray("5e-324");
        QTest::newRow("largest") << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e+308");
        QTest::newRow("many digits") << 123456.789012 << QByteArray("123456.789012");
        QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << QByteArray("null");
    }

    // The text is wrapped in brackets so that the parser gets an array as its top level. Infinity
    // skips this step, as null does not read back as a number.
    void reals()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(realText(value), text);
        if (std::isfinite(value)) {
            // What is written reads back to the same double.
            QCOMPARE(QJsonDocument::fromJson("[" + text + "]").array().at(0).toDouble(), value);
        }
    }

    // Only the quote, the backslash and characters below 0x20 are escaped. The emoji is two UTF-16
    // units in the QString and must come out as one four-byte UTF-8 sequence, not as two encoded
    // halves.
    void strings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("short escapes") << QStringLiteral("\b\t\n\f\r") << QByteArray("\"\\b\\t\\n\\f\\r\"");
        QTest::newRow("other controls in lower-case hex") << QString(QChar(0x01)) + QChar(0x1f)
                                                          << QByteArray("\"\\u0001\\u001f\"");
        QTest::newRow("slash and DEL as they are") << QStringLiteral("/\x7f") << QByteArray("\"/\x7f\"");
        QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("é\u2028😀") << QByteArray("\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\"");
    }

    // writeString puts the surrounding quotes in the output itself, so the result is a complete
    // JSON value.
    void strings()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, text);
        QByteArray out;
        writeString(out, value);
        QCOMPARE(out, text);
        QCOMPARE(QJsonDocument::fromJson("[" + out + "]").array().at(0).toString(), value);
    }

    // Sorted keys would put nested first and token last, and a before z inside nested, so any
    // sorting on the way shows. The text given to addEncoded goes in as it is, which keeps the
    // fraction of 1.0.
    void orderedObjectKeepsItsOrder()
    {
        OrderedJsonObject nested;
        nested.add(u"z", 1).add(u"a", QJsonValue::Null);
        OrderedJsonObject body;
        body.add(u"token", QStringLiteral("t")).add(u"newPassword", QStringLiteral("p")).add(u"nested", nested)
            .addEncoded(u"raw", "[1.0]");
        QCOMPARE(body.toJson(), QByteArray("{\"token\":\"t\",\"newPassword\":\"p\",\"nested\":{\"z\":1,\"a\":null},\"raw\":[1.0]}"));
        QCOMPARE(body.keys(), (QList<QString>{"token", "newPassword", "nested", "raw"}));
    }

    // The order and the fraction are gone once Qt has parsed the text, before writeValue sees it.
    // Where either matters, build the body with OrderedJsonObject and not from a QJsonObject.
    void qtValuesAreWrittenAsHeld()
    {
        const QJsonObject object = QJsonDocument::fromJson("{\"b\":[1,2.5,true,null],\"a\":{\"x\":\"y\"},\"c\":80.0}").object();
        QByteArray out;
        writeValue(out, object);
        // Qt sorts keys and holds 80.0 as the integer 80.
        QCOMPARE(out, QByteArray("{\"a\":{\"x\":\"y\"},\"b\":[1,2.5,true,null],\"c\":80}"));
    }
};

QTEST_GUILESS_MAIN(JsonWriteTest)
#include "tst_json_write.moc"
