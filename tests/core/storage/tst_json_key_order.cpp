// The key order of the local draft files: read from the text for the top-level object and the
// objects inside it, written back in the same order, and refused for anything that is not an
// object.

#include "core/storage/json_key_order.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace vardek;

class JsonKeyOrderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheWrittenOrder()
    {
        // The brace inside the text "}" must not close an object, and the object inside the array
        // adds no keys to "z". The repeated "z" keeps its first place, and its later value 2 does
        // not remove the nested order already read.
        const auto order = jsonKeyOrder(" {\"z\":{\"b\":1,\"a\":[1,{\"x\":\"}\"}]},\"a\":\"t\\\"ext\",\"m\":{} ,\"z\":2} ");
        QVERIFY(order);
        QCOMPARE(order->keys, QStringList({"z", "a", "m"}));
        QCOMPARE(order->nested.value("z"), QStringList({"b", "a"}));
        QCOMPARE(order->nested.value("m"), QStringList());
        QVERIFY(!order->nested.contains("a"));
    }

    void decodesEscapedKeys()
    {
        const auto order = jsonKeyOrder("{\"a\\u00e9\\\"\\\\b\":{\"\\ud83d\\ude00\":1}}");
        QVERIFY(order);
        QCOMPARE(order->keys, QStringList{QString::fromUtf8("aé\"\\b")});
        QCOMPARE(order->nested.value(QString::fromUtf8("aé\"\\b")), QStringList{QString::fromUtf8("😀")});
    }

    void refusesWhatIsNotAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("list") << QByteArray("[1,2]");
        QTest::newRow("scalar") << QByteArray("42");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << QByteArray(R"({"a":{"b":1)");
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)");
        QTest::newRow("unterminated text") << QByteArray(R"({"a":"b)");
        QTest::newRow("bad escape") << QByteArray(R"({"a\q":1})");
        // Tests depth as well as syntax: 100,000 open braces must be refused without exhausting
        // the stack.
        QTest::newRow("deep nesting") << QByteArray(100000, '{');
    }

    void refusesWhatIsNotAnObject()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!jsonKeyOrder(text));
    }

    void writesInTheGivenOrder()
    {
        // Given as a list of pairs because QJsonObject sorts its keys and would put "q1" before
        // "q9".
        const QByteArray inner = writeOrderedObject(QList<std::pair<QString, QJsonValue>>{
            {"q9", QJsonObject{{"answerText", "x\"y"}}}, {"q1", QJsonObject{{"selectedOptionIds", QJsonArray{"a"}}}}});
        QCOMPARE(inner, QByteArray("{\"q9\":{\"answerText\":\"x\\\"y\"},\"q1\":{\"selectedOptionIds\":[\"a\"]}}"));
        // These values are already serialized, so `inner` goes in as it stands and keeps its own
        // order.
        const QByteArray outer =
            writeOrderedObject(QList<std::pair<QString, QByteArray>>{{"z", inner}, {"a", QByteArray("{}")}});
        QCOMPARE(jsonKeyOrder(outer)->keys, QStringList({"z", "a"}));
        // The list type is spelled out because a bare {} would not say which overload is meant.
        QCOMPARE(writeOrderedObject(QList<std::pair<QString, QJsonValue>>{}), QByteArray("{}"));
    }
};

QTEST_GUILESS_MAIN(JsonKeyOrderTest)
#include "tst_json_key_order.moc"
