/*
 * Checks the clock that estimates a server's time from the Date headers of its answers:
 * parseHttpDate reads the text, observe stores the difference between that date and the device's
 * time on arrival, and now adds this offset to the device's time. The provider's clock is static
 * state shared by all tests, so init and cleanup reset it around each one. Most of the tests run
 * on a manual device clock starting at 09:00:00 UTC on 15 January 2026, against which the offsets
 * are worked out; the last one uses real time and a fake server.
 */
#include "core/network/murvex_client.h"
#include "core/network/server_clock.h"
#include "support/chat_test_app.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace vardek;
using namespace std::chrono_literals;

// Lets a test column hold the optional, so that a row can tell a header that is not there from one
// that is empty. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

class ServerClockTest : public QObject {
    Q_OBJECT

    test::ManualClock device_;

private Q_SLOTS:
    // Runs before every test and every data row. The time is set anew because device_ belongs to
    // the test object and keeps whatever an earlier test advanced it to.
    void init()
    {
        ServerClock::resetForTests();
        device_.setNow(QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));
        ServerClock::setDeviceClock(&device_);
    }

    // Also runs when a test fails halfway, so an observed offset does not leak into the next one.
    void cleanup() { ServerClock::resetForTests(); }

    void parsesTheThreeForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime rfcExample(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
        QTest::newRow("IMF-fixdate") << QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT") << rfcExample;
        QTest::newRow("RFC 850") << QStringLiteral("Sunday, 06-Nov-94 08:49:37 GMT") << rfcExample;
        QTest::newRow("asctime, one-digit day") << QStringLiteral("Sun Nov  6 08:49:37 1994") << rfcExample;
        QTest::newRow("asctime, two-digit day")
            << QStringLiteral("Thu Jan 15 09:00:00 2026") << QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
        // Two-digit years: the latest year with those digits not more than 50 years ahead.
        QTest::newRow("RFC 850, year 26") << QStringLiteral("Thursday, 15-Jan-26 09:00:00 GMT")
                                          << QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
        // 1 January 2076 is a little less than 50 years after the device's date, so it stays; 2077
        // would be nearly 51 years ahead and becomes 1977. The day name fits 1976, not 2076: it
        // has to be a well-formed name but is not checked against the date.
        QTest::newRow("RFC 850, year 76 stays ahead") << QStringLiteral("Thursday, 01-Jan-76 00:00:00 GMT")
                                                      << QDateTime(QDate(2076, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("RFC 850, year 77 goes back") << QStringLiteral("Saturday, 01-Jan-77 00:00:00 GMT")
                                                    << QDateTime(QDate(1977, 1, 1), QTime(0, 0), Qt::UTC);
        // Second 60 is accepted and rolls over to the next midnight, here into a new year.
        QTest::newRow("leap second") << QStringLiteral("Wed, 31 Dec 2025 23:59:60 GMT")
                                     << QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    }

    void parsesTheThreeForms()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // The device's time is passed in because a two-digit year has no meaning without a current
        // date to measure from.
        const auto parsed = ServerClock::parseHttpDate(text, device_.nowUtc());
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, expected);
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
    }

    // Near misses, most of them one detail away from an accepted form: letter case, zone name,
    // padding, length of the day name, or a field out of range. Second 61 fails although 60 passes
    // above.
    void rejectsOtherTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("garbage") << QStringLiteral("not a date");
        QTest::newRow("ISO-8601") << QStringLiteral("2026-01-15T09:00:00Z");
        QTest::newRow("lower-case month") << QStringLiteral("Sun, 06 nov 1994 08:49:37 GMT");
        QTest::newRow("other zone") << QStringLiteral("Sun, 06 Nov 1994 08:49:37 UTC");
        QTest::newRow("one-digit day in IMF") << QStringLiteral("Sun, 6 Nov 1994 08:49:37 GMT");
        QTest::newRow("trailing text") << QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT+1");
        QTest::newRow("short day name in RFC 850") << QStringLiteral("Sun, 06-Nov-94 08:49:37 GMT");
        QTest::newRow("no such day") << QStringLiteral("Mon, 30 Feb 2026 08:49:37 GMT");
        QTest::newRow("hour 24") << QStringLiteral("Sun, 06 Nov 1994 24:00:00 GMT");
        QTest::newRow("second 61") << QStringLiteral("Sun, 06 Nov 1994 08:49:61 GMT");
        QTest::newRow("asctime with zero-padded day") << QStringLiteral("Sun Nov 06 08:49:37 1994 GMT");
        QTest::newRow("empty") << QString();
    }

    void rejectsOtherTexts()
    {
        QFETCH(QString, text);
        QCOMPARE(ServerClock::parseHttpDate(text, device_.nowUtc()), std::nullopt);
    }

    void startsAtDeviceTime()
    {
        QCOMPARE(ServerClock::offset(), 0us);
        QCOMPARE(ServerClock::now(), device_.nowUtc());
    }

    // The offset is server minus device: 10:00:00 against 09:00:00 gives plus one hour.
    void oneHourAheadThenBack()
    {
        ServerClock::observe(QStringLiteral("Thu, 15 Jan 2026 10:00:00 GMT"));
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(1h));
        QCOMPARE(ServerClock::now(), device_.nowUtc().addSecs(3600));

        // Without a new answer the offset stays put and the server's time runs on with the
        // device's, now 09:01:30.
        device_.advance(90s);
        QCOMPARE(ServerClock::now(), device_.nowUtc().addSecs(3600));

        // The header has whole seconds: the device is 0.5 s past it.
        device_.advance(500ms);
        ServerClock::observe(QStringLiteral("Thu, 15 Jan 2026 09:01:30 GMT"));
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(-500ms));
    }

    void garbageLeavesTheOffset_data()
    {
        QTest::addColumn<std::optional<QString>>("header");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("garbage") << std::optional<QString>(QStringLiteral("yesterday-ish"));
    }

    // The first answer sets an offset of minus one hour, so that a bad header resetting it to zero
    // would be noticed.
    void garbageLeavesTheOffset()
    {
        QFETCH(std::optional<QString>, header);
        ServerClock::observe(QStringLiteral("Thu, 15 Jan 2026 08:00:00 GMT"));
        ServerClock::observe(header);
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(-1h));
    }

    // Answers within one second bring the same text: each still measures against the device's
    // time when it came, and a text that was no date stays none.
    void theSameTextAgainMeasuresAgain()
    {
        const QString date = QStringLiteral("Thu, 15 Jan 2026 09:00:00 GMT");
        ServerClock::observe(date);
        QCOMPARE(ServerClock::offset(), 0us);
        // The device is now at 09:00:00.7 while the text still says 09:00:00, so the offset must
        // become -700 ms. Remembering the parsed date for a repeated text is fine; remembering the
        // offset is not.
        device_.advance(700ms);
        ServerClock::observe(date);
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(-700ms));

        // The second bad text is a repeat: it must not be taken for a known date and measured
        // again.
        ServerClock::observe(QStringLiteral("yesterday-ish"));
        ServerClock::observe(QStringLiteral("yesterday-ish"));
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(-700ms));
    }

    // The first answer gives +10 s and the second, in asctime form, +2 s. The newer offset
    // replaces the older one outright, with no maximum or average, even though server time seems
    // to step back.
    void lastAnswerWinsEvenWhenOlder()
    {
        ServerClock::observe(QStringLiteral("Thu, 15 Jan 2026 09:00:10 GMT"));
        ServerClock::observe(QStringLiteral("Thu Jan 15 09:00:02 2026"));
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(2s));
    }

    // The chat service's answers teach the chat client's own clock, never the provider's: a chat
    // server two hours ahead moves no quiz countdown or due date.
    void theChatServiceKeepsAClockOfItsOwn()
    {
        // The headers below are made from the system's current time, so the manual clock from init
        // has to go first; measured against its fixed date the offsets would be far off.
        ServerClock::setDeviceClock(nullptr);
        test::ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 1);
        const auto client = t.c().read(murvex::murvexClientProvider);
        // Real time passes between making a header and receiving it, and headers carry whole
        // seconds, so offsets are compared within 30 s. That is far less than the 10 minutes and 2
        // hours to be told apart.
        const auto near = [](std::chrono::microseconds offset, std::chrono::seconds expected) {
            return std::chrono::abs(offset - std::chrono::microseconds(expected)) < std::chrono::microseconds(30s);
        };

        // One fake server answers both clients, so its header is changed before each request, and
        // only the client that asked may learn from the answer.
        t.app.service.server().setDateHeader(test::DateHeader::fixed(QDateTime::currentDateTimeUtc().addSecs(7200)));
        test::await(client->get(QStringLiteral("/api/groups/g1")));
        QVERIFY(near(client->serverClock().offset(), 2h));
        QVERIFY(near(ServerClock::offset(), 0s));

        // The other direction: the provider's answer, ten minutes behind, moves the static clock
        // and leaves the chat client's two hours as they were.
        t.app.service.server().setDateHeader(test::DateHeader::fixed(QDateTime::currentDateTimeUtc().addSecs(-600)));
        test::await(t.app.api->get(QStringLiteral("/auth/me")));
        QVERIFY(near(ServerClock::offset(), -600s));
        QVERIFY(near(client->serverClock().offset(), 2h));
    }
};

// Makes a main with a QCoreApplication and no GUI. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ServerClockTest)
#include "tst_server_clock.moc"
