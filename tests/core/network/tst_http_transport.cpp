// HttpTransport's redirect rules over real loopback HTTP, with a second server on another port as
// the other origin. By default no redirect is followed: the 3xx answer is the outcome. A
// same-origin client follows redirects that stay at its scheme, host and port, with the request's
// headers and body, and refuses the others before anything is sent there. Neither transport sends
// a request that changes something twice when its connection drops after the service got it.

#include "core/async/clock.h"
#include "core/network/http_transport.h"
#include "core/network/murvex_transport.h"
#include "support/await.h"
#include "support/fake_http_server.h"

#include <QTest>

using namespace vardek;
using namespace vardek::test;

class HttpTransportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void redirects_data()
    {
        QTest::addColumn<bool>("followSameOrigin");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("toSameOrigin");
        QTest::addColumn<int>("outcomeStatus"); // 0: no answer, the redirect refused
        QTest::addColumn<bool>("landed");

        QTest::newRow("none followed: GET, 302 to the same origin") << false << QByteArray("GET") << 302 << true << 302 << false;
        QTest::newRow("none followed: POST, 307 elsewhere") << false << QByteArray("POST") << 307 << false << 307 << false;
        QTest::newRow("same origin: GET, 302 there") << true << QByteArray("GET") << 302 << true << 200 << true;
        QTest::newRow("same origin: POST, 307 there") << true << QByteArray("POST") << 307 << true << 200 << true;
        QTest::newRow("same origin: GET, 302 elsewhere") << true << QByteArray("GET") << 302 << false << 0 << false;
        QTest::newRow("same origin: POST, 308 elsewhere") << true << QByteArray("POST") << 308 << false << 0 << false;
    }

    void redirects()
    {
        QFETCH(bool, followSameOrigin);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(bool, toSameOrigin);
        QFETCH(int, outcomeStatus);
        QFETCH(bool, landed);

        FakeHttpServer here;
        FakeHttpServer elsewhere;
        QVERIFY(here.listen());
        QVERIFY(elsewhere.listen());
        const auto answer = [](const RecordedRequest &) { return FakeResponse::text(200, "landed"); };
        here.route("*", "/landing", answer);
        elsewhere.setFallback(answer);
        const QUrl target = (toSameOrigin ? here.baseUrl() : elsewhere.baseUrl()).resolved(QUrl(QStringLiteral("/landing")));
        here.route("*", "/start", [status, target](const RecordedRequest &) {
            return FakeResponse::empty(status).withHeader("Location", target.toEncoded());
        });

        HttpTransport transport({}, Clock::system(),
                                followSameOrigin ? HttpRedirects::sameOrigin : HttpRedirects::none);
        HttpRequest request;
        request.method = method;
        request.url = here.baseUrl().resolved(QUrl(QStringLiteral("/start")));
        request.headers = {{"Authorization", "Bearer secret-token"}};
        if (method == "POST") {
            request.headers.emplaceBack("Content-Type", "application/json");
            request.body = R"({"password":"secret"})";
        }
        const HttpOutcome outcome = awaitFuture(transport.send(request));

        if (outcomeStatus == 0) {
            QVERIFY(!outcome.status);
            QCOMPARE(outcome.noAnswer, HttpOutcome::NoAnswer::refusedRedirect);
        } else {
            QCOMPARE(outcome.status, std::optional<int>(outcomeStatus));
            QCOMPARE(outcome.isRedirect(), outcomeStatus != 200);
        }
        QVERIFY(elsewhere.requests().isEmpty());
        const QList<RecordedRequest> landings = here.requests("*", "/landing");
        QCOMPARE(landings.size(), landed ? 1 : 0);
        if (landed) {
            // Within the origin the request goes on as it was sent.
            QCOMPARE(landings.first().header("Authorization"), QByteArray("Bearer secret-token"));
            QCOMPARE(landings.first().method, method);
            QCOMPARE(landings.first().body, request.body);
        }
    }

    // The service stores what a request asks and drops the connection before answering: Qt would
    // send the request once more on a new connection. Both clients' transports (the provider's
    // service and the chat's) send it once and report that its outcome is unknown.
    void aChangeIsNeverSentTwiceByTheTransport_data()
    {
        QTest::addColumn<bool>("chat");
        QTest::addColumn<QByteArray>("method");
        for (const bool chat : {false, true}) {
            for (const QByteArray method : {QByteArray("POST"), QByteArray("PATCH"), QByteArray("DELETE")}) {
                QTest::addRow("%s, %s", chat ? "chat" : "provider", method.constData()) << chat << method;
            }
        }
    }
    void aChangeIsNeverSentTwiceByTheTransport()
    {
        QFETCH(bool, chat);
        QFETCH(QByteArray, method);
        FakeHttpServer server;
        QVERIFY(server.listen());
        int stored = 0;
        server.route("*", "/messages", [&stored](const RecordedRequest &) {
            ++stored;
            return FakeResponse::drop();
        });
        const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/messages")));
        const QByteArray body = R"({"text":"See you at ten"})";
        bool unknown = false;
        if (chat) {
            MurvexTransport transport({}, Clock::system());
            MurvexHttpRequest request;
            request.method = method;
            request.url = url;
            request.body = body;
            const MurvexHttpOutcome outcome = awaitFuture(transport.send(request, nullptr));
            QVERIFY(!outcome.status);
            unknown = outcome.outcomeUnknown;
        } else {
            HttpTransport transport({}, Clock::system());
            HttpRequest request;
            request.method = method;
            request.url = url;
            request.body = body;
            const HttpOutcome outcome = awaitFuture(transport.send(request));
            QVERIFY(!outcome.status);
            unknown = outcome.outcomeUnknown;
        }
        QCOMPARE(stored, 1);
        QCOMPARE(server.count(method, "/messages"), 1);
        QVERIFY(unknown);
    }

    void redirectLoopWithinTheOriginIsRefused()
    {
        FakeHttpServer here;
        QVERIFY(here.listen());
        here.route("GET", "/loop", [&here](const RecordedRequest &) {
            return FakeResponse::empty(302).withHeader("Location", here.baseUrl().toEncoded() + "/loop");
        });
        HttpTransport transport({}, Clock::system(), HttpRedirects::sameOrigin);
        HttpRequest request;
        request.method = "GET";
        request.url = here.baseUrl().resolved(QUrl(QStringLiteral("/loop")));
        const HttpOutcome outcome = awaitFuture(transport.send(request));
        QCOMPARE(outcome.noAnswer, HttpOutcome::NoAnswer::refusedRedirect);
        // The request and five redirects; Qt may send one of them again when the server closes a
        // kept-alive connection under it, which a loaded machine sometimes shows.
        const int sent = here.count("GET", "/loop");
        QVERIFY2(sent == 6 || sent == 7, qPrintable(QString::number(sent)));
    }
};

QTEST_GUILESS_MAIN(HttpTransportTest)
#include "tst_http_transport.moc"
