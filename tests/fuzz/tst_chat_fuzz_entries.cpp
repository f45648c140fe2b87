// The chat's fuzz entry points run on a few hostile inputs here, so that they keep building and
// never crash on the shapes the fuzzer starts from.

#include "../../fuzz/targets/fuzz_chat_local.cpp"
#include "../../fuzz/targets/fuzz_chat_records.cpp"
#include "../../fuzz/targets/fuzz_jwt_exp.cpp"
#include "../../fuzz/targets/fuzz_murvex_sse.cpp"

#include <QTest>

// Feeds each row's bytes to all four fuzz entry points in turn, whichever of them the row was
// shaped for, and expects 0 from each. The targets are compiled into this one source file, so
// their function and helper names must not collide.
class TestChatFuzzEntries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostileInputs_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array") << QByteArray("[]");
        // Bytes 0xff and 0xfe never occur in valid UTF-8, and the object after them breaks off
        // before its value.
        QTest::newRow("garbage") << QByteArray("\xff\xfe{\"id\":");
        QTest::newRow("wrong types") << QByteArray(R"({"messages":[{"id":5},{"id":"a","attachments":{}}],"group":{"members":3}})");
        // Mixes CRLF, LF and a reversed pair, and ends on a UTF-8 lead byte without its
        // continuation.
        QTest::newRow("sse") << QByteArray("event: x\r\ndata: {\r\n\r\n:\n\rdata: \xc3\n\n");
        QTest::newRow("jwt") << QByteArray("a.eyJleHAiOiJ4In0.c");
        QTest::newRow("mentions") << QByteArray("@[](vardek:) @[x](vardek:y @all.");
    }
    void hostileInputs()
    {
        QFETCH(QByteArray, input);
        // For the empty row constData() still points to a terminating zero, so the targets get a
        // valid pointer with size 0.
        const auto *data = reinterpret_cast<const uint8_t *>(input.constData());
        const auto size = static_cast<size_t>(input.size());
        QCOMPARE(fuzzMurvexSse(data, size), 0);
        QCOMPARE(fuzzChatRecords(data, size), 0);
        QCOMPARE(fuzzChatLocal(data, size), 0);
        QCOMPARE(fuzzJwtExp(data, size), 0);
    }
};

QTEST_GUILESS_MAIN(TestChatFuzzEntries)
#include "tst_chat_fuzz_entries.moc"
