// The live-event reader: the framing (whole and one byte at a time, any line end), the pseudo
// events, the limits (45 s without a line, 30 s without a head, 4 MiB per block), failures that
// never carry the token, and a stream over loopback from the fake chat service.

#include "support/chat_test_app.h"

#include "features/murvex/data/murvex_event_source.h"

#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

// Feeds the bytes whole or one at a time and returns the events seen up to the end or the first
// failure. Both ways must give the same events, which shows that no state is lost between reads.
QList<QJsonObject> parse(const QByteArray &bytes, bool oneByte, MurvexSseParser::Failure *failure = nullptr)
{
    QList<QJsonObject> events;
    MurvexSseParser parser([&events](const QJsonObject &event) { events.append(event); });
    MurvexSseParser::Failure result = MurvexSseParser::Failure::none;
    if (oneByte) {
        for (int i = 0; i < bytes.size() && result == MurvexSseParser::Failure::none; ++i) {
            result = parser.feed(bytes.mid(i, 1));
        }
    } else {
        result = parser.feed(bytes);
    }
    // The end of input is announced only when no read has failed; otherwise the first failure
    // would be overwritten by the result of finish.
    if (result == MurvexSseParser::Failure::none) {
        result = parser.finish();
    }
    if (failure) {
        *failure = result;
    }
    return events;
}

QStringList names(const QList<QJsonObject> &events)
{
    QStringList out;
    for (const QJsonObject &event : events) {
        out << event[u"event"].toString();
    }
    return out;
}

// Collects what a stream reports.
struct Listener {
    QList<QJsonObject> events;
    std::optional<MurvexStreamError> error;
    bool done = false;
    // The handlers keep a pointer to this listener, so it must outlive the subscription. The tests
    // declare it first, and locals are destroyed in reverse order.
    MurvexStreamHandlers handlers()
    {
        MurvexStreamHandlers h;
        h.onEvent = [this](const QJsonObject &event) { events.append(event); };
        h.onError = [this](const MurvexStreamError &e) { error = e; };
        h.onDone = [this] { done = true; };
        return h;
    }
    bool ended() const { return done || error.has_value(); }
};

} // namespace

class TestMurvexEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("oneByte");
        // All three line ends are crossed with both ways of reading. In the CRLF one-byte row the
        // two characters arrive in separate reads and must still count as one line end, or every
        // line would be followed by a false blank one.
        for (const QByteArray &end : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
            const QByteArray label = end == "\n" ? "LF" : end == "\r\n" ? "CRLF" : "CR";
            QTest::newRow(label + " whole") << end << false;
            QTest::newRow(label + " one byte") << end << true;
        }
    }
    void framing()
    {
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, oneByte);
        // The comment line gives "heartbeat", the first block "message.new", and the two blocks
        // without a name "message". The "id" line changes nothing, the block with empty data
        // yields no event, and the last block is dropped because no blank line closes it. That
        // leaves four events.
        QByteArray body = ": hello" + lineEnd + "event: message.new" + lineEnd + "data: {\"a\":1}" + lineEnd + lineEnd
                          + "data: plain words" + lineEnd + lineEnd + "data: one" + lineEnd + "data: two" + lineEnd
                          + "id: 7" + lineEnd + lineEnd + "data:" + lineEnd + lineEnd + "event: cut" + lineEnd + "data: 1";
        // Turns the two data lines into "[1," and "2]". Neither is JSON alone; joined by a line
        // feed they parse as [1,2], so data lines must be joined before parsing.
        body.replace("one", "[1,");
        body.replace("two", "2]");
        const auto events = parse(body, oneByte);
        QCOMPARE(names(events), (QStringList{QStringLiteral("heartbeat"), QStringLiteral("message.new"),
                                             QStringLiteral("message"), QStringLiteral("message")}));
        QCOMPARE(events.at(1)[u"data"].toObject()[u"a"].toInt(), 1);
        QCOMPARE(events.at(2)[u"data"].toString(), QStringLiteral("plain words"));
        QCOMPARE(events.at(3)[u"data"].toArray(), (QJsonArray{1, 2}));
    }

    void malformedTextAndHugeBlocksFail()
    {
        MurvexSseParser::Failure failure;
        // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the block
        // cannot be decoded.
        parse("data: \xC3\x28\n\n", false, &failure);
        QCOMPARE(failure, MurvexSseParser::Failure::decoding);
        // There is no line end in these 10 MiB, so the limit has to apply to an unfinished line
        // and not only to complete ones.
        const QByteArray huge = "data: " + QByteArray(10 * 1024 * 1024, 'x');
        parse(huge, false, &failure);
        QCOMPARE(failure, MurvexSseParser::Failure::tooLarge);
        // 4 MiB in many lines of one block fails too.
        QByteArray lines;
        // Each line is 1 MiB and passes alone, but no blank line separates them: the block reaches
        // 5 MiB, so the limit must count the sum.
        for (int i = 0; i < 5; ++i) {
            lines += "data: " + QByteArray(1024 * 1024, 'y') + "\n";
        }
        parse(lines, false, &failure);
        QCOMPARE(failure, MurvexSseParser::Failure::tooLarge);
    }

    void eventsAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty path") << "https://c.example" << "https://c.example/events?token=t%20k";
        QTest::newRow("trailing slash") << "https://c.example/rt/" << "https://c.example/rt/events?token=t%20k";
        // An address that already ends in "events" is not extended again. The old token is
        // removed, other parameters stay, and the new token goes last.
        QTest::newRow("already events") << "https://c.example/rt/events?token=old&x=1" << "https://c.example/rt/events?x=1&token=t%20k";
    }
    void eventsAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(murvexEventsUri(url, QStringLiteral("t k")).toString(QUrl::FullyEncoded), expected);
        QVERIFY(!murvexEventsUriForLog(murvexEventsUri(url, QStringLiteral("secret"))).toString().contains(QLatin1String("secret")));
    }

    void aStreamOverLoopbackWithHeartbeatsStaysOpen()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 0);
        // Four heartbeats 30 s apart cover 120 s, far more than the 45 s of allowed silence, so
        // each must restart the silence limit.
        t.chat.sse.heartbeat = std::chrono::seconds(30);
        const auto handle = await(t.c().read(murvexRepositoryProvider)->realtimeToken());
        MurvexSseClient client(MurvexSseClient::Options{&clock});
        Listener listener;
        auto subscription = client.connect(handle.url, handle.token, listener.handlers());
        QTRY_COMPARE(listener.events.size(), 1);
        QCOMPARE(names(listener.events).first(), QStringLiteral("open"));
        QTRY_COMPARE(t.chat.openStreams(), 1);
        for (int i = 0; i < 4; ++i) {
            clock.advance(std::chrono::seconds(30));
            // "open" is the first event, so the heartbeats bring the count to 2, 3, 4 and 5. Each
            // one must arrive before the next step, or the clock would show 60 s of silence and
            // the stream would fail.
            QTRY_COMPARE(listener.events.size(), 2 + i);
        }
        QVERIFY(!listener.ended());
        t.chat.emitEvent(QStringLiteral("conversation-g1"), QStringLiteral("message.new"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")}});
        QTRY_COMPARE(names(listener.events).last(), QStringLiteral("message.new"));
    }

    void silenceFor45SecondsFails()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 0);
        const auto handle = await(t.c().read(murvexRepositoryProvider)->realtimeToken());
        MurvexSseClient client(MurvexSseClient::Options{&clock});
        Listener listener;
        auto subscription = client.connect(handle.url, handle.token, listener.handlers());
        QTRY_COMPARE(listener.events.size(), 1);
        clock.advance(std::chrono::seconds(44));
        // Gives a timeout that fired too early the chance to be reported, so the check below can
        // catch it. The next step brings the silence to 46 s, just past the limit.
        QCoreApplication::processEvents();
        QVERIFY(!listener.ended());
        clock.advance(std::chrono::seconds(2));
        QTRY_VERIFY(listener.error.has_value());
        QCOMPARE(listener.error->kind, MurvexStreamError::Kind::timeout);
        QVERIFY(!listener.error->address.toString().contains(handle.token));
    }

    void noHeadWithin30SecondsFailsWithoutOpening()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 0);
        t.chat.sse.stallBeforeHead = std::chrono::hours(1);
        const auto handle = await(t.c().read(murvexRepositoryProvider)->realtimeToken());
        MurvexSseClient client(MurvexSseClient::Options{&clock});
        Listener listener;
        auto subscription = client.connect(handle.url, handle.token, listener.handlers());
        // Waits until the request has arrived before moving the clock, so that the 31 s count
        // against a connection still waiting for its head. With no head there must be no "open"
        // event either.
        QTRY_COMPARE(t.app.service.server().count("GET", QStringLiteral("/api/realtime/events")), 1);
        clock.advance(std::chrono::seconds(31));
        QTRY_VERIFY(listener.error.has_value());
        QVERIFY(listener.events.isEmpty());
    }

    void aRefusedStreamNamesItsStatus()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 0);
        const auto handle = await(t.c().read(murvexRepositoryProvider)->realtimeToken());
        MurvexSseClient client;
        Listener listener;
        // The address is valid and only the token is wrong, so the stream is refused with a 401.
        // The status belongs in the message, the token must not appear in the reported address.
        auto subscription = client.connect(handle.url, QStringLiteral("wrong-token"), listener.handlers());
        QTRY_VERIFY(listener.error.has_value());
        QCOMPARE(listener.error->message, QStringLiteral("Realtime stream failed (401)"));
        QVERIFY(listener.events.isEmpty());
        QVERIFY(!listener.error->address.toString().contains(QLatin1String("wrong-token")));
    }

    void knobs_data()
    {
        QTest::addColumn<bool>("oneByte");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("malformed");
        QTest::newRow("one-byte writes") << true << false << false;
        QTest::newRow("close mid-block") << false << true << false;
        QTest::newRow("malformed UTF-8") << false << false << true;
    }
    void knobs()
    {
        QFETCH(bool, oneByte);
        QFETCH(bool, cut);
        QFETCH(bool, malformed);
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 0);
        t.chat.sse.oneByteWrites = oneByte;
        t.chat.sse.lineEnd = "\r\n";
        const auto handle = await(t.c().read(murvexRepositoryProvider)->realtimeToken());
        MurvexSseClient client;
        Listener listener;
        auto subscription = client.connect(handle.url, handle.token, listener.handlers());
        QTRY_COMPARE(t.chat.openStreams(), 1);
        QTRY_COMPARE(listener.events.size(), 1);
        // Switched on only after "open" has arrived, so the fault hits the message and not the
        // start of the stream.
        t.chat.sse.closeMidBlock = cut;
        t.chat.sse.malformedUtf8 = malformed;
        t.chat.emitEvent(QStringLiteral("conversation-g1"), QStringLiteral("message.new"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")}, {QStringLiteral("n"), 1}});
        // A close in the middle of a block is an ordinary end, reported through onDone, and the
        // unfinished block is discarded: the count stays at 1. Undecodable bytes, in contrast, end
        // the stream with an error.
        if (cut) {
            QTRY_VERIFY(listener.done);
            QCOMPARE(listener.events.size(), 1);
        } else if (malformed) {
            QTRY_VERIFY(listener.error.has_value());
            QCOMPARE(listener.error->kind, MurvexStreamError::Kind::decoding);
        } else {
            QTRY_COMPARE(listener.events.size(), 2);
            QCOMPARE(listener.events.at(1)[u"data"].toObject()[u"n"].toInt(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestMurvexEvents)
#include "tst_murvex_events.moc"
