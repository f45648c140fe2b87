// The phase limits of one reply on the manual clock, against a loopback server that takes the
// connection and the request but never answers: the limit of the phase the reply is in aborts it,
// a body that has left hands over to the answer's limit, and a stopped watchdog aborts nothing.

#include "core/network/reply_watchdog.h"
#include "support/manual_clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// Accepts connections and reads what comes, never answering.
class SilentServer : public QTcpServer {
public:
    SilentServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { received += socket->readAll().size(); });
            }
        });
    }
    qint64 received = 0;
};

// Moves the clock on in steps of 100 ms, letting the event loop run between them as real time
// would (a limit that progress moved is set again from the loop).
void advanceInSteps(ManualClock &clock, std::chrono::milliseconds by)
{
    for (auto left = by; left > 0ms; left -= 100ms) {
        clock.advance(std::min(left, std::chrono::milliseconds(100ms)));
        QCoreApplication::processEvents();
    }
}

} // namespace

class ReplyWatchdogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theLimitOfThePhaseAborts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("start"); // ReplyWatchdog::Start
        QTest::addColumn<int>("sendMs");
        QTest::addColumn<int>("receiveMs");
        QTest::addColumn<int>("abortsAfterMs");

        QTest::newRow("no body: the answer's limit") << QByteArray() << int(ReplyWatchdog::Start::receiving) << 1000 << 2000 << 2000;
        // A short send limit ends with the body: once all of it has left, the answer's limit holds.
        QTest::newRow("a body that has left: the answer's limit")
            << QByteArray(2048, 'x') << int(ReplyWatchdog::Start::sending) << 1000 << 3000 << 3000;
    }

    void theLimitOfThePhaseAborts()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, start);
        QFETCH(int, sendMs);
        QFETCH(int, receiveMs);
        QFETCH(int, abortsAfterMs);

        SilentServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QNetworkAccessManager manager;
        ManualClock clock;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/things").arg(server.serverPort())));
        QNetworkReply *reply = body.isEmpty() ? manager.get(request) : manager.put(request, body);
        ReplyWatchdog watchdog(reply, clock,
                               ReplyPhaseLimits{5s, std::chrono::milliseconds(sendMs), std::chrono::milliseconds(receiveMs)},
                               ReplyWatchdog::Start(start), !body.isEmpty());
        // The whole request has reached the server.
        QTRY_VERIFY(server.received > body.size());

        advanceInSteps(clock, std::chrono::milliseconds(abortsAfterMs - 100));
        QVERIFY(!watchdog.timedOut());
        QVERIFY(!reply->isFinished());

        advanceInSteps(clock, 100ms);
        QVERIFY(watchdog.timedOut());
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        delete reply;
    }

    void aStoppedWatchdogAbortsNothing()
    {
        SilentServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QNetworkAccessManager manager;
        ManualClock clock;
        QNetworkReply *reply =
            manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
        {
            ReplyWatchdog watchdog(reply, clock, ReplyPhaseLimits{5s, 5s, 1s}, ReplyWatchdog::Start::receiving, false);
            QTRY_VERIFY(server.received > 0);
            watchdog.stop();
            clock.advance(2s);
            QVERIFY(!watchdog.timedOut());
        }
        QCoreApplication::processEvents();
        QVERIFY(!reply->isFinished());
        QCOMPARE(clock.pendingTimers(), 0);
        reply->abort();
        delete reply;
    }
};

QTEST_GUILESS_MAIN(ReplyWatchdogTest)
#include "tst_reply_watchdog.moc"
