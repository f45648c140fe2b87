// The chat service client and repository against the fake chat service over loopback: the early
// refresh shared by waiting requests, the fallback to the exchange, a user change during a
// refresh, the 401 retry, error mapping, unwrapping and the request shapes of each operation.

#include "support/chat_test_app.h"

#include "core/network/json_read.h"
#include "core/network/murvex_client.h"
#include "features/murvex/application/course_chat_push_registrar.h"
#include "features/murvex/data/chat_apis.h"
#include "features/murvex/data/murvex_repository.h"

#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

// One request whose body the service reads in a documented key order: what to call, where it goes
// (a provider path begins without "/api/") and the exact bytes it must carry.
struct OrderedBodyCase {
    // Takes the app as an argument because the table rows are built before any app exists; each
    // row then runs against its own fresh one. The closure must outlive the task it returns, since
    // a coroutine lambda reads its captures through the closure object. The test keeps it in a
    // local across the await.
    std::function<QCoro::Task<>(ChatTestApp &)> send;
};

// Fills the optional fields too, so the rows can show them being written or, after a reset, left
// out. The local path is set although no expected body contains it: if it were ever sent to the
// service, the byte comparison would fail.
MurvexAttachment voiceNote()
{
    MurvexAttachment a;
    a.storageKey = QStringLiteral("k1");
    a.mimeType = QStringLiteral("audio/mp4");
    a.kind = QStringLiteral("audio");
    a.name = QStringLiteral("voice.m4a");
    a.durationSec = 7;
    a.posterKey = QStringLiteral("p1");
    a.localPath = QStringLiteral("/tmp/voice.m4a");
    return a;
}

} // namespace

// Needed for addColumn and QFETCH to carry the struct through the test table. The macro
// specialises a Qt template, so it has to stand at global scope after the complete type.
Q_DECLARE_METATYPE(OrderedBodyCase)

class TestMurvexClient : public QObject {
    Q_OBJECT

    std::shared_ptr<MurvexClient> clientOf(ChatTestApp &t) { return t.c().read(murvexClientProvider); }
    std::shared_ptr<MurvexRepository> repositoryOf(ChatTestApp &t) { return t.c().read(murvexRepositoryProvider); }

private Q_SLOTS:
    // A token with 10 s left lies inside the refresh margin, so each of the three requests finds
    // on its own that a refresh is due. They must join one refresh and then all go out with its
    // result.
    void threeRequestsShareOneEarlyRefreshWithTheOldToken()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(QDateTime::currentDateTimeUtc().addSecs(10)), 3);
        const QString oldToken = t.key(murvex::murvexAccessTokenKey.name);
        auto client = clientOf(t);

        // All three are started before the first is awaited, so they overlap while the refresh is
        // still out. Awaited one after another, the later ones would find the fresh token already
        // stored and the single refresh would prove nothing about sharing.
        auto a = share(client->get(QStringLiteral("/api/groups/g1")));
        auto b = share(client->get(QStringLiteral("/api/groups/g1/messages")));
        auto c = share(client->get(QStringLiteral("/api/realtime/token")));
        awaitFuture(a);
        awaitFuture(b);
        awaitFuture(c);

        QCOMPARE(t.app.service.server().count("POST", QStringLiteral("/api/mobile/refresh")), 1);
        // The refresh authenticates with the token it replaces, so the old one has to stay usable
        // until the answer has been stored.
        QCOMPARE(t.app.service.server().last("POST", QStringLiteral("/api/mobile/refresh"))->bearerToken(), oldToken);
        const QString fresh = t.key(murvex::murvexAccessTokenKey.name);
        QVERIFY(fresh != oldToken);
        int chatGets = 0;
        // Paths under /api/v1 are skipped so that only the chat requests are checked. The counter
        // keeps the check from passing on an empty list: exactly three GETs must have carried the
        // fresh token.
        for (const auto &request : t.app.service.server().requests()) {
            if (request.method == "GET" && !request.path.startsWith(QLatin1String("/api/v1"))) {
                QCOMPARE(request.bearerToken(), fresh);
                ++chatGets;
            }
        }
        QCOMPARE(chatGets, 3);
        // The expiry of the new token, read from its "exp".
        QVERIFY(!t.key(murvex::murvexAccessExpiresAtKey.name).isEmpty());
    }

    // Pins the edge of the margin, which is inclusive: with exactly 30 s left the token is
    // refreshed first, with 31 s left it is used as it is.
    void expiryMargin_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("30 s away") << 30 << 1;
        QTest::newRow("31 s away") << 31 << 0;
    }
    void expiryMargin()
    {
        QFETCH(int, seconds);
        // The clock stands still between sign-in and request. With real time, the 31 s row could
        // drop to 30 s on the way and refresh after all.
        ManualClock clock;
        ChatTestApp t(&clock);
        t.groupWith(QStringLiteral("g1"), t.signInStudent(clock.nowUtc().addSecs(seconds)), 1);
        await(clientOf(t)->get(QStringLiteral("/api/groups/g1")));
        QTEST(t.app.service.server().count("POST", QStringLiteral("/api/mobile/refresh")), "refreshes");
    }

    // The token has 5 s left, so a refresh is tried first and gets the scripted 500. The caller
    // must not see that error: the client obtains a new token through the session exchange and
    // then sends the original request with it.
    void aFailedRefreshFallsBackToTheExchange()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(QDateTime::currentDateTimeUtc().addSecs(5)), 1);
        t.app.service.server().script("POST", QStringLiteral("/api/mobile/refresh"),
                                      FakeResponse::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}}));
        await(clientOf(t)->get(QStringLiteral("/api/groups/g1")));
        // Counted on the service rather than on its server, because the exchange is a provider
        // path and is named without the "/api/" prefix. The single exchange is the fallback
        // itself; sign-in contributes none to this count.
        QCOMPARE(t.app.service.count("POST", QStringLiteral("/auth/murvex-session")), 1);
        QCOMPARE(t.app.service.server().last("GET", QStringLiteral("/api/groups/g1"))->bearerToken(),
                 t.key(murvex::murvexAccessTokenKey.name));
    }

    // A refresh belongs to the user who started it. If another user is cached by the time the
    // answer arrives, the new token must be dropped, or it would be kept under the wrong person.
    void aUserChangeDuringARefreshStoresNothing()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(QDateTime::currentDateTimeUtc().addSecs(5)), 1);
        const QString before = t.key(murvex::murvexAccessTokenKey.name);
        // The normal route still answers, only 300 ms late. That leaves a window in which the
        // request has been received, the cached user is replaced, and the client has not yet seen
        // the new token.
        t.app.service.server().script("POST", QStringLiteral("/api/mobile/refresh"),
                                      FakeResponse::fromRoute().withDelay(std::chrono::milliseconds(300)));
        // The request itself fails plainly, so that no later refresh follows the one under test.
        t.app.service.server().script("GET", QStringLiteral("/api/groups/g1"),
                                      FakeResponse::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}}));
        // Fires when the server receives a request, so the user changes strictly after the refresh
        // has left the client. The signal comes for other requests as well, hence the path test.
        // Capturing the app by reference works because the sender is part of that app.
        QObject::connect(&t.app.service.server(), &FakeHttpServer::requestReceived, &t.app.service,
                         [&t](const RecordedRequest &request) {
                             if (request.path == QLatin1String("/api/mobile/refresh")) {
                                 t.app.keychain->entries().insert(
                                     QString::fromLatin1(keychain_keys::kCachedUser),
                                     QString::fromUtf8(QJsonDocument(t.app.admin().toJson()).toJson(QJsonDocument::Compact)));
                             }
                         });
        // The outcome of the request does not matter here, only what is left in the keychain, so
        // whatever is thrown is swallowed.
        try {
            await(clientOf(t)->get(QStringLiteral("/api/groups/g1")));
        } catch (...) {
        }
        // This count gives the next check its meaning: an unchanged token would also be seen if no
        // refresh had been sent at all.
        QCOMPARE(t.app.service.server().count("POST", QStringLiteral("/api/mobile/refresh")), 1);
        QCOMPARE(t.key(murvex::murvexAccessTokenKey.name), before);
    }

    // The token is not near its expiry, so the client learns of the problem only from the 401. It
    // sends the request a second time and then hands the second 401 to the caller instead of
    // looping.
    void a401IsRetriedOnce()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 1);
        // The answer has to be permanent. A script for one request would let the retry reach the
        // normal route and succeed, and the limit on retries would not be tested. The final count
        // of 2 is the first attempt plus one retry.
        t.app.service.server().scriptForever("GET", QStringLiteral("/api/groups/g1"),
                                             FakeResponse::json(401, QJsonObject{{QStringLiteral("errorCode"), QStringLiteral("UNAUTHORIZED")},
                                                                                 {QStringLiteral("message"), QStringLiteral("no")}}));
        try {
            await(clientOf(t)->get(QStringLiteral("/api/groups/g1")));
            QFAIL("expected a failure");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 401);
            QCOMPARE(error.errorCode(), ErrorCode::unauthorized);
        }
        QCOMPARE(t.app.service.server().count("GET", QStringLiteral("/api/groups/g1")), 2);
    }

    // With no stored access token there is nothing to refresh with, so the refresh step is skipped
    // and the exchange follows at once. The await has to succeed, which shows that the retry used
    // the exchanged token.
    void withoutATokenA401GoesStraightToTheExchange()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 1);
        t.app.keychain->entries().remove(QString::fromLatin1(murvex::murvexAccessTokenKey.name));
        await(clientOf(t)->get(QStringLiteral("/api/groups/g1")));
        QCOMPARE(t.app.service.server().count("POST", QStringLiteral("/api/mobile/refresh")), 0);
        QCOMPARE(t.app.service.count("POST", QStringLiteral("/auth/murvex-session")), 1);
        // Looks at the first recorded GET, not the last: the first went out without a header,
        // while the retry after the exchange carries one.
        QVERIFY(!t.app.service.server().requests("GET", QStringLiteral("/api/groups/g1")).first().hasHeader("Authorization"));
    }

    // Three small contracts: an error body becomes an ApiException with code, message and status,
    // unwrap opens only certain envelopes, and tokenExpiry gives no value for text it cannot read.
    void errorsAndUnwrapping()
    {
        ChatTestApp t;
        t.signInStudent();
        t.app.service.server().script("GET", QStringLiteral("/api/x"),
                                      FakeResponse::json(404, QJsonObject{{QStringLiteral("errorCode"), QStringLiteral("NOT_FOUND")},
                                                                          {QStringLiteral("message"), QStringLiteral("gone")}}));
        try {
            await(clientOf(t)->get(QStringLiteral("/api/x")));
            QFAIL("expected a failure");
        } catch (const ApiException &error) {
            QCOMPARE(error.errorCode(), ErrorCode::notFound);
            QCOMPARE(error.message(), QStringLiteral("gone"));
            QCOMPARE(error.statusCode(), 404);
        }
        // The envelope is opened when "data" is the only key and holds an array. An object that
        // also has "files" is a real payload and comes back whole, and so does one whose "data" is
        // plain text. Opening those would lose fields or turn a string into the result.
        QCOMPARE(MurvexClient::unwrap(QJsonObject{{QStringLiteral("data"), QJsonArray{1}}}), QJsonValue(QJsonArray{1}));
        const QJsonObject files{{QStringLiteral("files"), QJsonArray()}, {QStringLiteral("data"), QJsonArray()}};
        QCOMPARE(MurvexClient::unwrap(files), QJsonValue(files));
        const QJsonObject text{{QStringLiteral("data"), QStringLiteral("x")}};
        QCOMPARE(MurvexClient::unwrap(text), QJsonValue(text));
        // The first text has three dot-separated parts like a real token but no readable payload;
        // the second has no parts at all. Both must give an empty result rather than throw, while
        // the token stored at sign-in gives a valid time.
        QVERIFY(!MurvexClient::tokenExpiry(QStringLiteral("not.a.jwt!")));
        QVERIFY(!MurvexClient::tokenExpiry(QStringLiteral("garbage")));
        const auto expiry = MurvexClient::tokenExpiry(t.key(murvex::murvexAccessTokenKey.name));
        QVERIFY(expiry && expiry->isValid());
    }

    void notConfiguredSendsNothing()
    {
        ChatTestApp t;
        // The override is set before the client is first read from the container. Nobody signs in
        // here, so the check for a missing base address has to come before any need for a token.
        // Callers get the same exception type as for an answer from the service.
        t.c().overrideWithValue(murvexBaseUrlProvider, QUrl());
        try {
            await(clientOf(t)->get(QStringLiteral("/api/groups/g1")));
            QFAIL("expected a failure");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 503);
            QCOMPARE(error.message(), QStringLiteral("Course chat is not configured."));
        }
    }

    void storageRangesAreReadWithTheChatToken()
    {
        ChatTestApp t;
        // The client is obtained before anyone has signed in, yet its request carries a bearer
        // token. The token is therefore looked up for each request and not fixed when the client
        // is created.
        auto client = clientOf(t);
        t.signInStudent();
        t.chat.stored().insert(QStringLiteral("a b/c"), QByteArray("0123456789"));
        // Both ends of the range are inclusive: 2 to 5 of "0123456789" is the four bytes "2345",
        // reported as 2-5 of 10. The key holds a space and a slash, so it must be encoded to
        // arrive as one intact query value.
        const MurvexClient::StoredRange range = await(client->getStorageRange(QStringLiteral("a b/c"), 2, 5));
        QCOMPARE(range.status, 206);
        QCOMPARE(range.contentRange, QByteArray("bytes 2-5/10"));
        QCOMPARE(range.bytes, QByteArray("2345"));
        const auto request = t.app.service.server().last("GET", QStringLiteral("/api/storage/image"));
        QCOMPARE(request->queryValue(QStringLiteral("key")), QStringLiteral("a b/c"));
        QCOMPARE(request->header("Range"), QByteArray("bytes=2-5"));
        QVERIFY(request->header("Authorization").startsWith("Bearer "));

        // A range past the end is the service's 416.
        try {
            // The stored value has 10 bytes, so a range starting at 20 has nothing to return. The
            // status must reach the caller as an error instead of an empty range.
            await(client->getStorageRange(QStringLiteral("a b/c"), 20, 29));
            QFAIL("expected a failure");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 416);
        }
    }

    // Walks through the repository operations in one app. Most checks read the last matching
    // request, so each must follow its own call before another request to the same route is sent.
    void requestShapes()
    {
        ChatTestApp t;
        // 60 messages are more than one page of 50, so the first page comes back full and must
        // name a cursor for the remaining 10.
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 60);
        auto repository = repositoryOf(t);
        auto &server = t.app.service.server();

        const auto page = await(repository->listMessages(QStringLiteral("g1"), QString()));
        QCOMPARE(page.messages.size(), 50);
        QVERIFY(page.nextCursor);
        auto last = server.last("GET", QStringLiteral("/api/groups/g1/messages"));
        // An empty cursor means the first page and is left out of the query altogether, not sent
        // as an empty value. When given, the cursor and the message to centre on travel together.
        QVERIFY(!last->hasQuery(QStringLiteral("cursor")));
        QCOMPARE(last->queryValue(QStringLiteral("limit")), QStringLiteral("50"));
        await(repository->listMessages(QStringLiteral("g1"), QStringLiteral("c1"), QStringLiteral("a1")));
        last = server.last("GET", QStringLiteral("/api/groups/g1/messages"));
        QCOMPARE(last->queryValue(QStringLiteral("cursor")), QStringLiteral("c1"));
        QCOMPARE(last->queryValue(QStringLiteral("around")), QStringLiteral("a1"));

        const MurvexMessage sent = await(repository->sendMessage({}, QStringLiteral("hello"), QStringLiteral("g1")));
        QCOMPARE(sent.content, QStringLiteral("hello"));
        // A message without attachments omits the key, unlike the edit below, where an empty list
        // is sent on purpose.
        QVERIFY(!server.last("POST", QStringLiteral("/api/groups/g1/messages"))->jsonObject().contains(u"attachments"));

        // Blank text is not sent as it is: "  " goes out as a single zero-width space, U+200B. The
        // list is optional here, and a present but empty one is written as [], which removes the
        // attachments. The id of the message just sent makes the edit hit an existing one.
        const MurvexMessage edited = await(repository->editMessage(QStringLiteral("  "), QStringLiteral("g1"), sent.id, QList<MurvexAttachment>{}));
        const QJsonObject body = server.last("PATCH", QStringLiteral("/api/groups/g1/messages/:m"))->jsonObject();
        QCOMPARE(body[u"content"].toString(), QString(QChar(0x200B)));
        QCOMPARE(body[u"attachments"].toArray(), QJsonArray());
        QVERIFY(edited.attachments.isEmpty());

        // Ids go into paths as one percent-encoded segment.
        try {
            await(repository->deleteMessage(QStringLiteral("g1"), QStringLiteral("../x y")));
        } catch (...) {
        }
        // The raw target is compared because the escapes are still visible there. "../x y" must
        // become "..%2Fx%20y": with a bare slash the id would split into two segments and climb
        // out of the messages path. The delete may fail, as no such message exists.
        QVERIFY(server.requests().last().target.startsWith("/api/groups/g1/messages/..%2Fx%20y"));

        server.script("GET", QStringLiteral("/api/groups/nope"), FakeResponse::json(403, QJsonObject{{QStringLiteral("message"), QStringLiteral("no")}}));
        QVERIFY_THROWS_EXCEPTION(ApiException, await(repository->group(QStringLiteral("nope"))));
        QVERIFY_THROWS_EXCEPTION(CourseChatUnavailable, await(repository->group(QStringLiteral("nope"))));

        // The fake now wraps its answers in a "data" envelope, so the group can be read only if
        // the repository unwraps the body before parsing it.
        t.chat.setEnvelope(FakeChatService::Envelope::data);
        const MurvexGroup group = await(repository->group(QStringLiteral("g1")));
        QCOMPARE(group.conversationId, QStringLiteral("conversation-g1"));

        server.script("POST", QStringLiteral("/api/chat/attachments/presign"),
                      FakeResponse::json(200, QJsonObject{{QStringLiteral("files"),
                                                           QJsonArray{QJsonObject{{QStringLiteral("uploadUrl"), QStringLiteral("u")},
                                                                                  {QStringLiteral("key"), QStringLiteral("k")},
                                                                                  {QStringLiteral("contentType"), QStringLiteral("x")}}}}}));
        // A 200 is not enough: a file entry that does not have the expected shape must raise a
        // read error instead of yielding a half-filled upload slot.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(repository->presignAttachments(QStringLiteral("b"), QJsonArray(), QStringLiteral("g1"), QStringLiteral("o"))));

        // Typing signals are best effort. The connection is dropped on every attempt, so a retry
        // cannot rescue the call, and the await must still return normally; an exception here
        // would fail the test.
        server.scriptForever("POST", QStringLiteral("/api/groups/g1/typing"), FakeResponse::drop());
        await(repository->signalTyping(QStringLiteral("g1")));
    }

    // The expected bodies are raw bytes because comparing parsed objects would hide the order:
    // QJsonObject keeps its keys sorted. In the reply row "content" and "replyToMessageId" come
    // before "attachments", which no sorted object would produce.
    void bodiesGoOutInTheDocumentedKeyOrder_data()
    {
        QTest::addColumn<OrderedBodyCase>("request");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        // Captured by value in the rows below, because they run after this function has returned
        // and a reference to this local would dangle.
        const auto repository = [](ChatTestApp &t) { return t.c().read(murvexRepositoryProvider); };
        QTest::newRow("send, plain")
            << OrderedBodyCase{[=](ChatTestApp &t) -> QCoro::Task<> {
                   const QList<MurvexAttachment> none;
                   // The quotes in the text show that string values are still escaped although the
                   // key order is controlled.
                   const QString text = QStringLiteral("hi \"you\"");
                   co_await repository(t)->sendMessage(none, text, QStringLiteral("g1"));
               }}
            << QByteArray("POST") << QStringLiteral("/api/groups/g1/messages")
            << QByteArray("{\"content\":\"hi \\\"you\\\"\"}");
        QTest::newRow("send, reply with an attachment")
            << OrderedBodyCase{[=](ChatTestApp &t) -> QCoro::Task<> {
                   const QList<MurvexAttachment> attachments{voiceNote()};
                   const std::optional<QString> replyTo = QStringLiteral("g1-m0001");
                   co_await repository(t)->sendMessage(attachments, QStringLiteral("hi"), QStringLiteral("g1"), replyTo);
               }}
            << QByteArray("POST") << QStringLiteral("/api/groups/g1/messages")
            << QByteArray("{\"content\":\"hi\",\"replyToMessageId\":\"g1-m0001\",\"attachments\":[{\"storageKey\":\"k1\","
                          "\"mimeType\":\"audio/mp4\",\"kind\":\"audio\",\"name\":\"voice.m4a\",\"durationSec\":7,\"posterKey\":\"p1\"}]}");
        // Clearing the duration and the poster must remove their keys; they are not written as
        // null.
        QTest::newRow("edit with attachments")
            << OrderedBodyCase{[=](ChatTestApp &t) -> QCoro::Task<> {
                   MurvexAttachment plain = voiceNote();
                   plain.durationSec.reset();
                   plain.posterKey.reset();
                   const std::optional<QList<MurvexAttachment>> attachments = QList<MurvexAttachment>{plain};
                   co_await repository(t)->editMessage(QStringLiteral("new"), QStringLiteral("g1"),
                                                       QStringLiteral("g1-m0001"), attachments);
               }}
            << QByteArray("PATCH") << QStringLiteral("/api/groups/g1/messages/g1-m0001")
            << QByteArray("{\"content\":\"new\",\"attachments\":[{\"storageKey\":\"k1\",\"mimeType\":\"audio/mp4\","
                          "\"kind\":\"audio\",\"name\":\"voice.m4a\"}]}");
        // The argument order differs from the body: bot, files, group, organization go in, while
        // the files are written last. The entries arrive as sorted QJsonObjects, with
        // "contentType" first, yet "filename" must lead, so their keys have to be put in order
        // again on the way out.
        QTest::newRow("presign")
            << OrderedBodyCase{[=](ChatTestApp &t) -> QCoro::Task<> {
                   const QJsonArray files{QJsonObject{{QStringLiteral("filename"), QStringLiteral("voice.m4a")},
                                                      {QStringLiteral("contentType"), QStringLiteral("audio/mp4")},
                                                      {QStringLiteral("sizeBytes"), 3}}};
                   co_await repository(t)->presignAttachments(QStringLiteral("bot"), files, QStringLiteral("g1"),
                                                              QStringLiteral("org"));
               }}
            << QByteArray("POST") << QStringLiteral("/api/chat/attachments/presign")
            << QByteArray("{\"botId\":\"bot\",\"organizationId\":\"org\",\"groupId\":\"g1\",\"files\":[{\"filename\":\"voice.m4a\","
                          "\"contentType\":\"audio/mp4\",\"sizeBytes\":3}]}");
        QTest::newRow("approve a draft")
            << OrderedBodyCase{[=](ChatTestApp &t) -> QCoro::Task<> {
                   co_await repository(t)->approveDraft(QStringLiteral("ok"), QStringLiteral("conversation-g1"),
                                                        QStringLiteral("d1"));
               }}
            << QByteArray("POST") << QStringLiteral("/api/conversations/conversation-g1/approve")
            << QByteArray("{\"messageId\":\"d1\",\"content\":\"ok\"}");
        QTest::newRow("mute")
            << OrderedBodyCase{[](ChatTestApp &t) -> QCoro::Task<> {
                   ChatMutesApi mutes(t.app.api);
                   co_await mutes.set(QStringLiteral("g1"), true);
               }}
            << QByteArray("PUT") << QStringLiteral("/chat/mutes") << QByteArray("{\"groupId\":\"g1\",\"muted\":true}");
        // The caller passes only platform and token, in that order. The registrar writes the token
        // first and adds the format number itself.
        QTest::newRow("push registration")
            << OrderedBodyCase{[](ChatTestApp &t) -> QCoro::Task<> {
                   CourseChatPushRegistrar registrar(t.app.api);
                   co_await registrar.registerToken(QStringLiteral("ANDROID"), QStringLiteral("tok"));
               }}
            << QByteArray("PUT") << QStringLiteral("/push-tokens")
            << QByteArray("{\"token\":\"tok\",\"platform\":\"ANDROID\",\"format\":3}");
    }
    void bodiesGoOutInTheDocumentedKeyOrder()
    {
        QFETCH(OrderedBodyCase, request);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 2);
        try {
            await(request.send(t));
        } catch (const std::exception &) {
            // Only the request matters here, not how the fake answers it.
        }
        // Chat paths are looked up on the server by their full path, provider paths through the
        // service, which takes them without the prefix. The wrong lookup would find no request and
        // stop at the check below.
        const auto sent = path.startsWith(QLatin1String("/api/")) ? t.app.service.server().last(method, path)
                                                                   : t.app.service.last(method, path);
        QVERIFY(sent);
        QTEST(sent->body, "body");
    }

    // Follows one file through presign, upload and download: the slot's address takes the bytes
    // and its key reads them back.
    void uploadsGoToThePresignedAddress()
    {
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 0);
        auto repository = repositoryOf(t);
        const QJsonArray files{QJsonObject{{QStringLiteral("filename"), QStringLiteral("voice.m4a")},
                                           {QStringLiteral("contentType"), QStringLiteral("audio/mp4")},
                                           {QStringLiteral("sizeBytes"), 3}}};
        const auto uploadSlots = await(repository->presignAttachments(QStringLiteral("bot"), files, QStringLiteral("g1"), QStringLiteral("org")));
        QCOMPARE(uploadSlots.size(), 1);
        await(repository->putUpload(uploadSlots.first().uploadUrl, "abc", QStringLiteral("audio/mp4")));
        // The presigned address carries its own permission, so the chat token must not be sent
        // along with the upload.
        QVERIFY(!t.app.service.server().requests().last().hasHeader("Authorization"));
        QCOMPARE(await(repository->fetchStorage(uploadSlots.first().key)), QByteArray("abc"));

        auto ticket = std::make_shared<ChatUploadTicket>();
        // Cancelled before the upload starts, so the ticket's state must be examined and not only
        // a later signal. The caller gets an ApiException with a fixed message, so a cancelled
        // upload ends like other failures.
        ticket->cancel();
        try {
            await(repository->putUpload(uploadSlots.first().uploadUrl, "abc", QStringLiteral("audio/mp4"), {}, ticket));
            QFAIL("expected a failure");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), QStringLiteral("Upload cancelled."));
        }
    }
};

// Runs the slots under a QCoreApplication: loopback sockets and timers need an event loop but no
// display. The moc include has to follow because the class is declared in this source file.
QTEST_GUILESS_MAIN(TestMurvexClient)
#include "tst_murvex_client.moc"
