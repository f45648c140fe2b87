/*
 * Feeds small JSON texts to the readers in namespace json and checks both sides of their contract:
 * a required read returns the value or throws JsonReadError, while an optional read of a plain
 * value gives nullopt when the key cannot be read as asked. Tag and Course are sample records,
 * built by plain functions that readObject, readList and objectList take as arguments, so a
 * failure deep inside comes out with its whole path, such as tags[1].name. A slot ending in _data
 * fills rows for the slot it is named after, which runs once per row and fetches columns by exact
 * name and type.
 */
#include "core/network/json_read.h"

#include <QJsonDocument>
#include <QTest>

using namespace vardek;

namespace {

// Text that is not valid JSON, or whose top level is not an object, gives an empty object here and
// no error. A typing slip in a test's literal therefore shows up as a missing key.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

struct Tag {
    QString name;
};

// Knows nothing of where the object sits: it reports a bad name as just name, and the reader that
// called it puts category or tags[1] in front.
Tag tagFromJson(const QJsonObject &json)
{
    return Tag{json::requireString(json, u"name")};
}

// The members cover the kinds of field a record can have: required text and number, optional text,
// one nested record and a list of them.
struct Course {
    QString id;
    int lessons = 0;
    std::optional<QString> summary;
    Tag category;
    QList<Tag> tags;
};

// Designated initializers must follow the order in which Course declares its members, and they are
// evaluated in that order. With several bad keys the first one in this order is reported, since
// its exception ends the reading.
Course courseFromJson(const QJsonObject &json)
{
    return Course{
        .id = json::requireString(json, u"id"),
        .lessons = json::requireInt(json, u"lessons"),
        .summary = json::optionalString(json, u"summary"),
        .category = json::readObject(json, u"category", tagFromJson),
        .tags = json::readList(json, u"tags", tagFromJson),
    };
}

} // namespace

class JsonReadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each error is the full text of what(): the path, a colon, and the problem. Null counts as a
    // wrong kind of value, distinct from a key that is not there.
    void requiredKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: reads

        QTest::newRow("text") << QByteArray(R"({"v": "a"})") << QString();
        QTest::newRow("missing") << QByteArray(R"({})") << QStringLiteral("v: missing");
        QTest::newRow("null") << QByteArray(R"({"v": null})") << QStringLiteral("v: expected text, found null");
        QTest::newRow("number for text") << QByteArray(R"({"v": 3})") << QStringLiteral("v: expected text, found a number");
    }

    // A row passes in one of two ways: the read gives a and the error column is empty, or it
    // throws with exactly the expected message. An exception in the row that should read fails
    // too, because its message is not empty.
    void requiredKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        try {
            QCOMPARE(json::requireString(parse(json), u"v"), QStringLiteral("a"));
            QVERIFY2(error.isEmpty(), "should have failed");
        } catch (const JsonReadError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    // What counts is the number's value, not its spelling: 2.0 is the integer 2, while 2.5 is
    // refused, not rounded. 4294967296 is 2 to the power of 32, which a careless narrowing to int
    // would turn into 0. The value column is unused in rows that do not read.
    void integers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("value");
        QTest::newRow("whole") << QByteArray(R"({"v": 20})") << true << qint64(20);
        QTest::newRow("negative") << QByteArray(R"({"v": -3})") << true << qint64(-3);
        QTest::newRow("written with .0") << QByteArray(R"({"v": 2.0})") << true << qint64(2);
        QTest::newRow("fraction") << QByteArray(R"({"v": 2.5})") << false << qint64(0);
        QTest::newRow("text digits") << QByteArray(R"({"v": "2"})") << false << qint64(0);
        QTest::newRow("boolean") << QByteArray(R"({"v": true})") << false << qint64(0);
        QTest::newRow("beyond int") << QByteArray(R"({"v": 4294967296})") << false << qint64(0);
    }

    // Runs both readers on the same input, so they must agree on what an int is: where requireInt
    // throws, optionalInt gives nullopt.
    void integers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(qint64, value);
        const QJsonObject object = parse(json);
        if (reads) {
            QCOMPARE(json::requireInt(object, u"v"), int(value));
            QCOMPARE(json::optionalInt(object, u"v"), std::optional<int>(int(value)));
        } else {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, json::requireInt(object, u"v"));
            QCOMPARE(json::optionalInt(object, u"v"), std::nullopt);
        }
    }

    // The same number that requireInt refuses above fits in 64 bits and must come through exact.
    void int64BeyondInt()
    {
        QCOMPARE(json::requireInt64(parse(R"({"v": 4294967296})"), u"v"), qint64(4294967296));
    }

    // Covers three ways of being absent: no key, null, and a value of another kind, including text
    // that is no date. A false that is present must stay an optional holding false, not turn into
    // nullopt.
    void optionalKeysReadAsAbsent()
    {
        const QJsonObject object = parse(R"({"n": null, "num": 1, "s": "x", "b": false})");
        QCOMPARE(json::optionalString(object, u"missing"), std::nullopt);
        QCOMPARE(json::optionalString(object, u"n"), std::nullopt);
        QCOMPARE(json::optionalString(object, u"num"), std::nullopt);
        QCOMPARE(json::optionalString(object, u"s"), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(json::optionalBool(object, u"b"), std::optional<bool>(false));
        QCOMPARE(json::optionalBool(object, u"s"), std::nullopt);
        QCOMPARE(json::optionalObject(object, u"s"), std::nullopt);
        QCOMPARE(json::optionalDateTime(object, u"s"), std::nullopt);
    }

    void dateTimes()
    {
        const QJsonObject object =
            parse(R"({"z": "2026-01-15T09:00:00.250Z", "offset": "2026-01-15T10:00:00+01:00", "bad": "yesterday"})");
        // 10:00 at +01:00 is 09:00 UTC, the same moment as z except for its 250 ms, which the
        // offset row takes off again.
        const QDateTime expected(QDate(2026, 1, 15), QTime(9, 0, 0, 250), Qt::UTC);
        QCOMPARE(json::requireDateTime(object, u"z"), expected);
        // QDateTime compares moments, so a result in local time could pass the comparison above;
        // the time spec needs a check of its own.
        QCOMPARE(json::requireDateTime(object, u"z").timeSpec(), Qt::UTC);
        QCOMPARE(json::requireDateTime(object, u"offset"), expected.addMSecs(-250));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, json::requireDateTime(object, u"bad"));
    }

    void stringLists()
    {
        QCOMPARE(json::requireStringList(parse(R"({"v": ["a", "b"]})"), u"v"), QStringList({"a", "b"}));
        try {
            json::requireStringList(parse(R"({"v": ["a", 1]})"), u"v");
            QFAIL("should have failed");
        } catch (const JsonReadError &e) {
            // Indexes in paths count from zero: the text a is v[0], the number after it v[1].
            QCOMPARE(e.path(), QStringLiteral("v[1]"));
        }
    }

    // The text has no summary, which must leave the optional empty without stopping the fields
    // read after it.
    void nestedRecords()
    {
        const Course course = courseFromJson(parse(
            R"({"id": "c1", "lessons": 4, "category": {"name": "Law"}, "tags": [{"name": "a"}, {"name": "b"}]})"));
        QCOMPARE(course.id, QStringLiteral("c1"));
        QCOMPARE(course.lessons, 4);
        QCOMPARE(course.summary, std::nullopt);
        QCOMPARE(course.category.name, QStringLiteral("Law"));
        QCOMPARE(course.tags.size(), 2);
        QCOMPARE(course.tags[1].name, QStringLiteral("b"));
    }

    void errorsNameTheirPlace_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("problem");
        // A fragment without its outer braces, holding every required key but tags. The rows add
        // the braces and their own tags, so the list is the only thing wrong in them.
        const QByteArray good = R"("id": "c1", "lessons": 4, "category": {"name": "Law"})";
        QTest::newRow("nested key") << QByteArray(R"({"id": "c1", "lessons": 4, "category": {"name": 5}, "tags": []})")
                                    << QStringLiteral("category.name") << QStringLiteral("expected text, found a number");
        QTest::newRow("list element key") << QByteArray("{" + good + R"(, "tags": [{"name": "a"}, {}]})")
                                          << QStringLiteral("tags[1].name") << QStringLiteral("missing");
        QTest::newRow("list element not an object") << QByteArray("{" + good + R"(, "tags": ["a"]})")
                                                    << QStringLiteral("tags[0]")
                                                    << QStringLiteral("expected an object, found text");
        QTest::newRow("list missing") << QByteArray("{" + good + "}") << QStringLiteral("tags")
                                      << QStringLiteral("missing");
    }

    // Compares path and problem separately, where requiredKeys checks them joined in what().
    void errorsNameTheirPlace()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        QFETCH(QString, problem);
        try {
            courseFromJson(parse(json));
            QFAIL("should have failed");
        } catch (const JsonReadError &e) {
            QCOMPARE(e.path(), path);
            QCOMPARE(e.problem(), problem);
        }
    }

    // For an answer whose top level is the list itself: objectList takes the value directly, with
    // no key to look up, and throws when it is not an array.
    void listOfAnswer()
    {
        const QJsonValue answer = QJsonDocument::fromJson(R"([{"name": "a"}, {"name": "b"}])").array();
        const QList<Tag> tags = json::objectList(answer, tagFromJson);
        QCOMPARE(tags.size(), 2);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, json::objectList(QJsonValue(QStringLiteral("x")), tagFromJson));
    }

    // Only the record as a whole is optional. Null gives no value, but an object that is there
    // must satisfy tagFromJson.
    void optionalNestedRecord()
    {
        QCOMPARE(json::readOptionalObject(parse(R"({"c": null})"), u"c", tagFromJson).has_value(), false);
        QCOMPARE(json::readOptionalObject(parse(R"({"c": {"name": "x"}})"), u"c", tagFromJson)->name,
                 QStringLiteral("x"));
        // Present but not readable: fails like a required record.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, json::readOptionalObject(parse(R"({"c": {}})"), u"c", tagFromJson));
    }
};

QTEST_GUILESS_MAIN(JsonReadTest)
#include "tst_json_read.moc"
