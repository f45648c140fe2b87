/*
 * Exercises an in-process HTTP server for tests through real loopback sockets. Most tests set
 * routes or scripted answers on a local server, start listening, send requests with one shared
 * network access manager, and then compare both what the client got and what the server recorded.
 * Cases the manager would hide, such as pipelining, chunked bodies and malformed input, write
 * bytes to a raw socket instead. Waiting is done by running the event loop with a deadline,
 * because replies and sockets make progress only while it runs.
 */
#include "support/fake_http_server.h"
#include "support/await.h"
#include "support/manual_clock.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimeZone>
#include <QTest>

using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// Returns true once the reply has finished, whether it succeeded or failed, so callers check the
// status or error afterwards. False means the limit ran out first. The loop handles events itself
// because the reply learns of network activity through this thread's event loop; sleeping here
// would stall it.
bool waitForReply(QNetworkReply *reply, std::chrono::milliseconds limit = 5s)
{
    QDeadlineTimer deadline(limit);
    while (!reply->isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return reply->isFinished();
}

// Gives 0 when no status line was received: the attribute is then an invalid variant, which
// converts to 0. The dropped-connection test relies on this.
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Reads from a raw socket until `predicate` holds for everything read so far.
QByteArray readUntil(QTcpSocket &socket, const std::function<bool(const QByteArray &)> &predicate)
{
    // On a time-out the bytes read so far are returned, so the caller has to judge from them
    // whether the condition was met.
    QByteArray all;
    QDeadlineTimer deadline(5s);
    while (!predicate(all) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        // Reading comes after event handling and before the next check, so bytes that arrive
        // together with a disconnect are still collected when the predicate only looks at the
        // socket's state.
        all += socket.readAll();
    }
    return all;
}

FakeResponse okText(const QByteArray &text)
{
    return FakeResponse::text(200, text);
}

} // namespace

// Qt Test runs the private slots by name, and a slot ending in `_data` supplies the rows for the
// slot it is named after. Replies are held in unique pointers declared after the server, so they
// are destroyed before it when a test ends or a check returns early.
class FakeHttpServerTest : public QObject {
    Q_OBJECT

private:
    // The path and query are appended as text and parsed by QUrl, so the caller supplies any
    // escapes itself, such as `%26` for an ampersand that belongs to a value.
    QNetworkRequest requestTo(const FakeHttpServer &server, const QString &pathAndQuery) const
    {
        return QNetworkRequest(QUrl(server.baseUrl().toString() + pathAndQuery));
    }

    // Shared by all tests, which is why `init` resets its connections.
    QNetworkAccessManager nam_;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Without a proxy the requests
    // go straight to loopback whatever the machine's settings are. Clearing the cache drops
    // connections kept alive by an earlier test, so connection counts start afresh.
    void init()
    {
        nam_.setProxy(QNetworkProxy::NoProxy);
        nam_.clearConnectionCache();
    }

    void listensOnLoopbackOnly()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // No port number is passed to `listen`, so a test must read the port from the server after
        // it is listening.
        QVERIFY(server.port() != 0);
        QCOMPARE(server.baseUrl().host(), QStringLiteral("127.0.0.1"));
    }

    void routesCapturePathParametersAndRecordRequests()
    {
        FakeHttpServer server;
        server.route("GET", "/api/courses/:courseId/lessons/:lessonId", [](const RecordedRequest &r) {
            return FakeResponse::json(200, QJsonObject{{"course", r.param("courseId")}, {"lesson", r.param("lessonId")}});
        });
        server.route("POST", "/api/notes", [](const RecordedRequest &r) {
            return FakeResponse::json(201, QJsonObject{{"echo", r.jsonObject().value("text")}});
        });
        QVERIFY(server.listen());
        QSignalSpy received(&server, &FakeHttpServer::requestReceived);

        // One URL covers the decoding cases: `%20` in the path becomes a blank, `%26` becomes an
        // ampersand inside the value without splitting it, `+` becomes a blank in the query, `tag`
        // occurs twice, and `empty` has a name but no value.
        QNetworkRequest get = requestTo(server, "/api/courses/c%201/lessons/7?sortBy=title&tag=a%26b&tag=c+d&empty=");
        get.setRawHeader("X-Trace", "abc");
        std::unique_ptr<QNetworkReply> first(nam_.get(get));
        QVERIFY(waitForReply(first.get()));
        QCOMPARE(statusOf(first.get()), 200);
        QCOMPARE(QJsonDocument::fromJson(first->readAll()).object(),
                 (QJsonObject{{"course", "c 1"}, {"lesson", "7"}}));

        QNetworkRequest post = requestTo(server, "/api/notes");
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> second(nam_.post(post, R"({"text":"héllo"})"));
        QVERIFY(waitForReply(second.get()));
        QCOMPARE(statusOf(second.get()), 201);

        QCOMPARE(received.count(), 2);
        QCOMPARE(server.requests().size(), 2);
        const RecordedRequest &r = server.requests().at(0);
        QCOMPARE(r.sequence, 0);
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QStringLiteral("/api/courses/c 1/lessons/7"));
        QCOMPARE(r.params.value("courseId"), QStringLiteral("c 1"));
        // A list of pairs rather than a map, since order and repeated names must survive: both
        // `tag` entries are expected, in the order sent.
        const QList<std::pair<QString, QString>> expectedQuery{
            {"sortBy", "title"}, {"tag", "a&b"}, {"tag", "c d"}, {"empty", ""}};
        QCOMPARE(r.query, expectedQuery);
        // For a repeated name the first value is returned, here `a&b` and not `c d`.
        QCOMPARE(r.queryValue("tag"), QStringLiteral("a&b"));
        QVERIFY(r.hasQuery("empty"));
        QVERIFY(!r.hasQuery("missing"));
        // Header names match without regard to case; the header was sent as `X-Trace`.
        QCOMPARE(r.header("x-trace"), QByteArray("abc"));
        QCOMPARE(r.header("X-TRACE"), QByteArray("abc"));

        const RecordedRequest &p = server.requests().at(1);
        QCOMPARE(p.sequence, 1);
        QCOMPARE(p.jsonObject().value("text").toString(), QStringLiteral("héllo"));
        QCOMPARE(received.at(1).at(0).value<RecordedRequest>().path, QStringLiteral("/api/notes"));

        // The pattern uses other parameter names than the route did and still matches, so only the
        // position of a parameter counts. The `*` below stands for any method.
        QCOMPARE(server.count("GET", "/api/courses/:id/lessons/:lesson"), 1);
        QCOMPARE(server.count("*", "/api/notes"), 1);
        QCOMPARE(server.count("GET", "/api/notes"), 0);
        QVERIFY(server.last("POST", "/api/notes").has_value());
        QVERIFY(!server.last("DELETE", "/api/notes").has_value());
    }

    void unmatchedRequestsGetTheFallback()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        std::unique_ptr<QNetworkReply> reply(nam_.get(requestTo(server, "/nowhere")));
        QVERIFY(waitForReply(reply.get()));
        QCOMPARE(statusOf(reply.get()), 404);
        // A request without a route is still recorded, so a test can count calls it did not
        // prepare for.
        QCOMPARE(server.count("GET", "/nowhere"), 1);
    }

    // Each row expects three statuses. With two uses, for example, requests one and two get the
    // scripted 503 and the third falls through to the route's 200.
    void scriptsTakePrecedenceForTheirUses_data()
    {
        QTest::addColumn<int>("times"); // 0: for ever
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("once") << 1 << QList<int>{503, 200, 200};
        QTest::newRow("twice") << 2 << QList<int>{503, 503, 200};
        QTest::newRow("for ever") << 0 << QList<int>{503, 503, 503};
    }

    void scriptsTakePrecedenceForTheirUses()
    {
        QFETCH(int, times);
        QFETCH(QList<int>, statuses);
        FakeHttpServer server;
        server.route("GET", "/thing", [](const RecordedRequest &) { return okText("real"); });
        const FakeResponse unavailable = FakeResponse::text(503, "busy").withHeader("Retry-After", "3");
        // Zero is only this table's mark for an unlimited script, so it is turned into a different
        // call and not passed on as a number of uses.
        if (times == 0) {
            server.scriptForever("GET", "/thing", unavailable);
        } else {
            server.script("GET", "/thing", unavailable, times);
        }
        QVERIFY(server.listen());

        for (int expected : statuses) {
            std::unique_ptr<QNetworkReply> reply(nam_.get(requestTo(server, "/thing")));
            QVERIFY(waitForReply(reply.get()));
            QCOMPARE(statusOf(reply.get()), expected);
            QCOMPARE(reply->readAll(), expected == 503 ? QByteArray("busy") : QByteArray("real"));
            if (expected == 503) {
                QCOMPARE(reply->rawHeader("Retry-After"), QByteArray("3"));
            }
        }
        // An unlimited script is reported as -1, and a used-up one as 0.
        QCOMPARE(server.pendingScripts("GET", "/thing"), times == 0 ? -1 : 0);
    }

    // Two scripts for the same method and path queue up: the first one added answers first, and
    // the pending count falls from 2 to 0. No route is needed for a scripted answer.
    void scriptsAnswerInTheOrderGiven()
    {
        FakeHttpServer server;
        server.script("GET", "/seq", okText("first"));
        server.script("GET", "/seq", FakeResponse::text(500, "second"));
        QVERIFY(server.listen());
        QCOMPARE(server.pendingScripts("GET", "/seq"), 2);
        for (const QByteArray &expected : {QByteArray("first"), QByteArray("second")}) {
            std::unique_ptr<QNetworkReply> reply(nam_.get(requestTo(server, "/seq")));
            QVERIFY(waitForReply(reply.get()));
            QCOMPARE(reply->readAll(), expected);
        }
        QCOMPARE(server.pendingScripts("GET", "/seq"), 0);
    }

    void delaysRunOnTheServersClock()
    {
        ManualClock clock;
        // With a manual clock the delay ends only when the test advances the clock, so the five
        // seconds cost no real waiting.
        FakeHttpServer server(&clock);
        int handled = 0;
        server.route("GET", "/slow", [&](const RecordedRequest &) {
            ++handled;
            return okText("late");
        });
        // `fromRoute` leaves the content to the route's handler and adds only the delay, which is
        // why the reply later reads `late`.
        server.script("GET", "/slow", FakeResponse::fromRoute().withDelay(5s));
        QVERIFY(server.listen());

        std::unique_ptr<QNetworkReply> reply(nam_.get(requestTo(server, "/slow")));
        // Waits until the request has reached the server, so the clock is advanced with the answer
        // already pending.
        QTRY_COMPARE(server.count("GET", "/slow"), 1);
        // The route's handler runs when the request arrives; its answer waits for the clock.
        QCOMPARE(handled, 1);
        // These short real waits give an answer sent too early the chance to reach the client;
        // without them the check that the reply is unfinished would prove little.
        processEventsFor(200ms);
        QVERIFY(!reply->isFinished());
        // Tests the exact limit: at 4999 ms the answer is still held, and one more millisecond
        // completes the 5 s and releases it.
        clock.advance(4999ms);
        processEventsFor(100ms);
        QVERIFY(!reply->isFinished());
        clock.advance(1ms);
        QVERIFY(waitForReply(reply.get()));
        QCOMPARE(statusOf(reply.get()), 200);
        QCOMPARE(reply->readAll(), QByteArray("late"));
    }

    void droppedConnectionsGiveNoAnswer()
    {
        FakeHttpServer server;
        server.route("GET", "/fragile", [](const RecordedRequest &) { return okText("fine"); });
        // The script has to be unlimited because the client may re-send. A single use would be
        // spent on the first attempt, and the re-sent request would then get the route's `fine`.
        server.scriptForever("GET", "/fragile", FakeResponse::drop());
        QVERIFY(server.listen());
        QSignalSpy answered(&server, &FakeHttpServer::requestAnswered);

        std::unique_ptr<QNetworkReply> reply(nam_.get(requestTo(server, "/fragile")));
        QVERIFY(waitForReply(reply.get()));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QCOMPARE(statusOf(reply.get()), 0);
        // The client re-sends a request whose connection closed before any answer, at most twice.
        const int attempts = server.count("GET", "/fragile");
        // One original request plus at most two re-sends gives the range 1 to 3. The signal count
        // is compared with the same number, since each dropped attempt is also reported, with
        // status 0.
        QVERIFY2(attempts >= 1 && attempts <= 3, QByteArray::number(attempts).constData());
        QCOMPARE(answered.count(), attempts);
        for (const auto &signal : answered) {
            QCOMPARE(signal.at(1).toInt(), 0);
        }

        // Removing the scripts leaves the routes in place, so the same path now answers normally.
        server.clearScripts();
        std::unique_ptr<QNetworkReply> after(nam_.get(requestTo(server, "/fragile")));
        QVERIFY(waitForReply(after.get()));
        QCOMPARE(statusOf(after.get()), 200);
    }

    void hungRequestsHoldTheConnectionOpen()
    {
        FakeHttpServer server;
        server.route("GET", "/hang", [](const RecordedRequest &) { return okText("answered"); });
        server.script("GET", "/hang", FakeResponse::hang());
        QVERIFY(server.listen());

        QNetworkRequest request = requestTo(server, "/hang");
        // The 800 ms must lie between the 300 ms wait below, during which the request has to stay
        // open, and the 5 s limit of `waitForReply`.
        request.setTransferTimeout(800);
        std::unique_ptr<QNetworkReply> reply(nam_.get(request));
        QTRY_COMPARE(server.count("GET", "/hang"), 1);
        processEventsFor(300ms);
        QVERIFY(!reply->isFinished());
        QCOMPARE(server.openConnections(), 1);

        // The client gives up by itself; a time-out is not re-sent.
        QVERIFY(waitForReply(reply.get()));
        // Qt reports an expired transfer timeout as a cancelled operation, not as a separate
        // time-out error.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(server.count("GET", "/hang"), 1);

        // The hanging script had a single use, which the first request spent, so this one reaches
        // the route.
        std::unique_ptr<QNetworkReply> after(nam_.get(requestTo(server, "/hang")));
        QVERIFY(waitForReply(after.get()));
        QCOMPARE(after->readAll(), QByteArray("answered"));
    }

    void closingConnectionsEndsHungRequests()
    {
        FakeHttpServer server;
        server.scriptForever("GET", "/hang", FakeResponse::hang());
        QVERIFY(server.listen());
        // A raw socket sends the request exactly once, so no automatic re-send can disturb the
        // counts.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /hang HTTP/1.1\r\nHost: x\r\n\r\n");
        QTRY_COMPARE(server.count("GET", "/hang"), 1);
        QCOMPARE(server.openConnections(), 1);

        server.closeAllConnections();
        // The predicate ignores the bytes and waits for the disconnect; a hung request must end
        // without a single byte of answer.
        const QByteArray all = readUntil(socket, [&](const QByteArray &) {
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        QVERIFY(all.isEmpty());
        QTRY_COMPARE(server.openConnections(), 0);
    }

    // Rows pair a setting with the exact header text. An empty expected value means that the
    // header must be missing, not that it is blank.
    void dateHeaderForms_data()
    {
        QTest::addColumn<DateHeader>("setting");
        QTest::addColumn<QByteArray>("expected"); // empty: no Date header at all
        const QDateTime fixed(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
        // The server's clock stands at Thursday 15 January 2026, 09:00 UTC.
        QTest::newRow("default: IMF-fixdate of the clock") << DateHeader() << QByteArray("Thu, 15 Jan 2026 09:00:00 GMT");
        QTest::newRow("RFC 850 of the clock") << DateHeader::current(HttpDateForm::Rfc850)
                                              << QByteArray("Thursday, 15-Jan-26 09:00:00 GMT");
        QTest::newRow("asctime of the clock") << DateHeader::current(HttpDateForm::Asctime)
                                              << QByteArray("Thu Jan 15 09:00:00 2026");
        QTest::newRow("fixed IMF-fixdate") << DateHeader::fixed(fixed) << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT");
        QTest::newRow("fixed RFC 850") << DateHeader::fixed(fixed, HttpDateForm::Rfc850)
                                       << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT");
        QTest::newRow("fixed asctime pads the day with a blank")
            << DateHeader::fixed(fixed, HttpDateForm::Asctime) << QByteArray("Sun Nov  6 08:49:37 1994");
        // 10:49:37 at an offset of 7200 seconds is 08:49:37 UTC, so the header must show the
        // converted time and not the local one.
        QTest::newRow("fixed instant given in another zone")
            << DateHeader::fixed(QDateTime(QDate(1994, 11, 6), QTime(10, 49, 37), QTimeZone(7200)))
            << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT");
        QTest::newRow("garbage") << DateHeader::raw("not a date") << QByteArray("not a date");
        QTest::newRow("absent") << DateHeader::absent() << QByteArray();
    }

    void dateHeaderForms()
    {
        QFETCH(DateHeader, setting);
        QFETCH(QByteArray, expected);
        ManualClock clock;
        FakeHttpServer server(&clock);
        server.route("GET", "/d", [](const RecordedRequest &) { return okText("x"); });
        server.setDateHeader(setting);
        QVERIFY(server.listen());

        std::unique_ptr<QNetworkReply> reply(nam_.get(requestTo(server, "/d")));
        QVERIFY(waitForReply(reply.get()));
        // Presence is checked separately because `rawHeader` returns an empty array both for a
        // missing header and for an empty one.
        QCOMPARE(reply->hasRawHeader("Date"), !expected.isEmpty());
        QCOMPARE(reply->rawHeader("Date"), expected);
    }

    void dateHeaderOnEveryAnswer()
    {
        // Also on fallback, scripted and error answers, and from the real time by default.
        FakeHttpServer server;
        server.script("GET", "/e", FakeResponse::text(500, "boom"));
        QVERIFY(server.listen());
        for (const QString &path : {QStringLiteral("/e"), QStringLiteral("/unknown")}) {
            std::unique_ptr<QNetworkReply> reply(nam_.get(requestTo(server, path)));
            QVERIFY(waitForReply(reply.get()));
            // The quoted GMT is matched as plain text and sets no time zone, so the parsed value
            // counts as local time at first.
            QDateTime date = QDateTime::fromString(QString::fromLatin1(reply->rawHeader("Date")),
                                                   QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
            // Relabels the value as UTC without shifting the clock reading: 09:00:00 stays
            // 09:00:00. Without this the difference below would be off by the machine's UTC
            // offset.
            date.setTimeSpec(Qt::UTC);
            QVERIFY2(date.isValid(), reply->rawHeader("Date").constData());
            // Allows five seconds either way for whole-second rounding and a slow run.
            QVERIFY(qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) <= 5);
        }
        // An answer's own Date header wins.
        server.script("GET", "/own", okText("x").withHeader("Date", "Mon, 01 Jan 2024 00:00:00 GMT"));
        std::unique_ptr<QNetworkReply> own(nam_.get(requestTo(server, "/own")));
        QVERIFY(waitForReply(own.get()));
        QCOMPARE(own->rawHeaderList().count("Date"), 1);
        QCOMPARE(own->rawHeader("Date"), QByteArray("Mon, 01 Jan 2024 00:00:00 GMT"));
    }

    void keepAliveServesParallelRequestsOnFewConnections()
    {
        FakeHttpServer server;
        // Echoing the number lets each reply be matched to its own request, even when the answers
        // are spread over several connections.
        server.route("GET", "/item/:n", [](const RecordedRequest &r) { return okText(r.param("n").toUtf8()); });
        // Slow answers so that the client must open several connections at once.
        server.scriptForever("GET", "/item/:n", FakeResponse::fromRoute().withDelay(150ms));
        QVERIFY(server.listen());

        // Sends numbers `from` to `from + count - 1`. All requests are started before the first
        // wait; waiting inside the first loop would send them one by one, and a single connection
        // would do.
        auto runBatch = [&](int from, int count) {
            std::vector<std::unique_ptr<QNetworkReply>> replies;
            for (int i = from; i < from + count; ++i) {
                replies.emplace_back(nam_.get(requestTo(server, QStringLiteral("/item/%1").arg(i))));
            }
            for (int i = 0; i < count; ++i) {
                QVERIFY(waitForReply(replies[i].get()));
                QCOMPARE(statusOf(replies[i].get()), 200);
                QCOMPARE(replies[i]->readAll(), QByteArray::number(from + i));
            }
        };
        runBatch(0, 12);
        const int opened = server.connectionsAccepted();
        // Qt's access manager uses up to six parallel HTTP/1.1 connections to one host, so twelve
        // requests must share them. More than one shows that they really ran in parallel.
        QVERIFY2(opened > 1 && opened <= 6, QByteArray::number(opened).constData());
        // All answers are in by now, yet no connection has closed.
        QCOMPARE(server.openConnections(), opened);

        runBatch(12, 6);
        // The second batch reuses the kept-alive connections.
        QCOMPARE(server.connectionsAccepted(), opened);
        // Twelve requests, 0 to 11, and six more, 12 to 17.
        QCOMPARE(server.requests().size(), 18);
    }

    // The first body arrives in chunks of 5 and 6 bytes, `hello` and ` world`, ended by the zero
    // chunk. The chunk extension and the trailer must not leak into the body, and the parser must
    // find the start of the second request directly after the trailer.
    void rawRequestsChunkedPipelinedAndClosing()
    {
        FakeHttpServer server;
        server.route("POST", "/echo", [](const RecordedRequest &r) { return okText(r.body); });
        QVERIFY(server.listen());

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(5000));
        // A chunked body, then a request with Content-Length asking to close, in one write.
        socket.write("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n"
                     "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
        // The second request asks for the connection to be closed, so the disconnect marks the
        // point where both answers are complete.
        const QByteArray all = readUntil(socket, [&](const QByteArray &) {
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        const qsizetype first = all.indexOf("hello world");
        // Looking for the blank line together with `abc` finds the start of the second body, and
        // its place after the first shows that the answers came in request order.
        const qsizetype second = all.indexOf("\r\n\r\nabc");
        QVERIFY2(first > 0 && second > first, all.constData());
        QCOMPARE(all.count("HTTP/1.1 200 OK"), 2);
        QVERIFY(all.contains("Connection: close"));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).body, QByteArray("hello world"));
        // Equal ids show that both requests were served on one connection.
        QCOMPARE(server.requests().at(0).connectionId, server.requests().at(1).connectionId);
    }

    void malformedRequestsAreRefused()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(5000));
        // The line has neither a target nor a version, so it is not a valid request line.
        socket.write("NONSENSE\r\n\r\n");
        const QByteArray all = readUntil(socket, [&](const QByteArray &) {
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        QVERIFY2(all.startsWith("HTTP/1.1 400 "), all.constData());
        // Unlike a request that merely has no route, one that cannot be parsed is answered but not
        // recorded.
        QVERIFY(server.requests().isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop the sockets need without
// requiring a display.
QTEST_GUILESS_MAIN(FakeHttpServerTest)
#include "tst_fake_http_server.moc"
