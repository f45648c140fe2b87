// ApiClient against the fake provider service over real loopback HTTP. Time that matters (delayed
// answers, time limits, token expiry) runs on a manual clock shared by the service and the client.

#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/server_clock.h"
#include "core/storage/secure_storage.h"
#include "support/await.h"
#include "support/fake_provider_service.h"
#include "support/manual_clock.h"
#include "support/memory_keychain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

// Both types travel through the data tables below as columns (addColumn, QFETCH), which hold their
// values as QVariant. The macro specialises a Qt template, so it has to stand at global scope with
// qualified names, before the unnamed namespace opens.
Q_DECLARE_METATYPE(vardek::ErrorCode)
Q_DECLARE_METATYPE(vardek::test::FakeResponse)

namespace {

// The harness and the tests use these keys to plant and read keychain entries directly, past
// SecureStorage, so an assertion looks at what is really stored and not at what the store reports.
const QString kAccessKey = QString::fromLatin1(keychain_keys::kAccessToken);
const QString kRefreshKey = QString::fromLatin1(keychain_keys::kRefreshToken);
const QString kCachedUserKey = QString::fromLatin1(keychain_keys::kCachedUser);
const QString kDeviceProofKey = QString::fromLatin1(keychain_keys::kDeviceProof);

// Every message of the process while installed; the client's debug lines are switched on.
class LogCapture {
public:
    // The captured lines are shared by the whole process, so they are emptied first. Two captures
    // alive at once would share one list, and the second would wipe what the first had collected.
    LogCapture()
    {
        lines().clear();
        // concurrent401sShareOneRefresh counts the client's "-> 401" lines, and the secrecy test
        // searches its output. Both need the debug lines, which category filters can hold back
        // before a handler sees them.
        QLoggingCategory::setFilterRules(QStringLiteral("vardek.network.*.debug=true"));
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts back the handler found at construction. While a capture lives, messages go into the
    // list and are not passed on, so leaving it installed would swallow the output of later tests.
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }

    // Static because Qt takes a plain function as message handler, with no object attached to it.
    // handle() can therefore reach the list only through something that belongs to no instance.
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }
    // Counts lines, not occurrences: a line that holds the fragment twice counts once. Since
    // handle() puts the category in front of the text, a fragment can match the category as well.
    static int count(const QString &fragment)
    {
        return static_cast<int>(std::count_if(lines().cbegin(), lines().cend(),
                                              [&](const QString &line) { return line.contains(fragment); }));
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // A message may come without a category, in which case the pointer is null and "default"
        // stands in for it. The stored form is "category: message".
        lines() << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ")
                       + message;
    }
    QtMessageHandler previous_ = nullptr;
};

// Processes events until the condition holds; false after the limit.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = 10s)
{
    // This deadline runs on real time, not on the manual clock. It is the safety net that turns a
    // condition that never comes true into a failed check instead of a test that hangs.
    QDeadlineTimer deadline(limit);
    // The condition is looked at before the deadline, so one that already holds returns true
    // without processing any event, and one fulfilled by the last pass still counts even if the
    // time has just run out.
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The client and the fake service live on this thread's event loop, so a wait has to keep
        // processing events. The 20 is a limit in milliseconds for one pass, after which condition
        // and deadline are looked at again.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The ApiException of a call that must fail.
std::optional<ApiException> failureOf(const SharedFuture<QJsonValue> &call)
{
    // Only an ApiException is turned into a result; another exception type goes on to the test. A
    // call that succeeds gives nullopt and its value is dropped, which is why the tests check the
    // optional before they use it.
    try {
        awaitFuture(call);
    } catch (const ApiException &failure) {
        return failure;
    }
    return std::nullopt;
}

// For a call that was just made. A task has one owner and is moved into a shared future; tests
// that must act while the call is still running call share() themselves and pass the future later.
std::optional<ApiException> failureOf(QCoro::Task<QJsonValue> task)
{
    return failureOf(share(std::move(task)));
}

// A token with the given payload, as a signed three-part token.
QString tokenWithPayload(const QByteArray &payloadJson)
{
    // The first and third parts are fixed text, so two tokens differ only in their payload. The
    // payload is base64url without trailing padding, the form JSON Web Tokens use, so a reader
    // must manage without the "=" characters.
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.%1.c2ln")
        .arg(QString::fromLatin1(payloadJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

// The service, a keychain in memory, the store over it and the client, all on one manual clock.
struct Harness {
    // The default arguments leave the client's own limits in place. Tests that need shorter time
    // limits or a smaller answer limit pass them through rebuild(), because the options are handed
    // over when the client is constructed.
    explicit Harness(HttpTimeouts timeouts = {}, qint64 maxAnswerBytes = kDefaultMaxAnswerBytes)
    {
        // The service starts to listen before its base address is read into the client's options
        // further down; keep this order when adding steps.
        service.listen();
        FakeUser student;
        student.email = QStringLiteral("ines.brandt@halvora.example");
        student.password = QStringLiteral("Lernen2026!");
        student.firstName = QStringLiteral("Ines");
        student.lastName = QStringLiteral("Brandt");
        student.roles = {QStringLiteral("STUDENT")};
        // Kept because signIn() issues sessions for this user, and the listener test compares it
        // with the user that a refresh returns.
        userId = service.addUser(student).id;

        SecureStorage::Options storageOptions;
        storageOptions.appSupportDirectory = QString();
        storage = std::make_shared<SecureStorage>(keychain, storageOptions);

        ApiClient::Options options;
        options.baseUrl = service.apiBaseUrl();
        options.timeouts = timeouts;
        // The client gets a pointer to the clock the service was built with. One advance()
        // therefore moves the service's delayed answers and the client's time limits together.
        options.clock = &clock;
        options.maxAnswerBytes = maxAnswerBytes;
        client = std::make_unique<ApiClient>(storage, options);
        // Records each end of session together with its reason, so a test can check the number of
        // signals as well as the cause. The lambda holds this harness by address, so the harness
        // must not be moved or copied once built.
        client->addSessionExpiredListener([this](ErrorCode reason) { expiries << reason; });

        installRoutes();
    }

    // The protected routes run their handler only for a request whose token is accepted, while
    // plain routes answer anyone. Answers scripted by a test go ahead of both, including the token
    // check.
    void installRoutes()
    {
        // The counter rises only when this handler runs. A request refused with 401 or answered by
        // a script leaves it alone, so "serial" tells which of several GETs really reached the
        // route and whether two callers got the same answer.
        service.protectedRoute("GET", "/things", [this](const RecordedRequest &, AuthContext &) {
            return FakeProviderService::ok(QJsonObject{{"serial", ++served}});
        });
        // Echoes method, id and body, so one route serves PUT, PATCH and DELETE and the answer
        // itself shows what arrived.
        service.protectedRoute("*", "/things/:id", [](const RecordedRequest &request, AuthContext &) {
            return FakeProviderService::ok(QJsonObject{{"method", QString::fromLatin1(request.method)},
                                                       {"id", request.param("id")},
                                                       {"body", request.json()}});
        });
        service.protectedRoute("POST", "/things", [](const RecordedRequest &request, AuthContext &) {
            return FakeProviderService::ok(QJsonObject{{"received", request.json()}});
        });
        // Reports the size of the received body, which the multipart test compares with the
        // recorded request to see that the answer belongs to the second attempt.
        service.protectedRoute("POST", "/uploads", [](const RecordedRequest &request, AuthContext &) {
            return FakeProviderService::ok(QJsonObject{{"bytes", request.body.size()}});
        });
        // Needs no token, so it can show whether the client attaches one: the request succeeds
        // either way and only the recorded header differs.
        service.route("GET", "/public", [](const RecordedRequest &) {
            return FakeProviderService::ok(QStringLiteral("open"));
        });
        service.route("GET", "/search", [](const RecordedRequest &request) {
            QJsonObject query;
            for (const auto &[key, value] : request.query) {
                // insert() replaces an earlier value of the same key, so a repeated parameter
                // shows only one of its values in the answer. Tests on lists have to look at the
                // recorded request instead.
                query.insert(key, value);
            }
            return FakeProviderService::ok(query);
        });
    }

    // Signs the user in on the service and stores the session as the app would.
    IssuedSession signIn()
    {
        // Each call issues a new session and overwrites the stored one. A token lifetime meant for
        // this session has to be set on the service beforehand, as the tests with a short lifetime
        // do.
        IssuedSession session = service.issueSession(userId);
        keychain->entries().insert(kAccessKey, session.accessToken);
        keychain->entries().insert(kRefreshKey, session.refreshToken);
        keychain->entries().insert(kDeviceProofKey, session.deviceProof);
        // A recognisable placeholder and not the real user, so a test can tell whether a refresh
        // has replaced the cached user or left it alone.
        keychain->entries().insert(kCachedUserKey, QStringLiteral(R"({"id":"cached"})"));
        return session;
    }

    QString storedAccessToken() const { return keychain->entries().value(kAccessKey); }
    // True only if both tokens are there; one without the other counts as not stored.
    bool tokensStored() const
    {
        return keychain->entries().contains(kAccessKey) && keychain->entries().contains(kRefreshKey);
    }
    // Counts refresh requests that arrived at the service, whether they succeeded, were refused or
    // were answered by a script.
    int refreshes() const { return service.count("POST", "/auth/refresh"); }

    // Declared first because the service takes its address right below and the client later.
    // Members are destroyed in reverse order, so the clock outlives both, and the client goes
    // before the storage, keychain and service it works with.
    ManualClock clock;
    FakeProviderService service{&clock};
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    std::shared_ptr<SecureStorage> storage;
    std::unique_ptr<ApiClient> client;
    QString userId;
    // Filled by the listener that the constructor adds; empty means that no end of session was
    // signalled.
    QList<ErrorCode> expiries;
    int served = 0;
};

} // namespace

// QTest runs init() before and cleanup() after each test function, and for a function with a data
// table around each row. No row therefore sees the tokens, scripts, counters or clock of another
// one.
class ApiClientTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> h_;

    // A new harness (and client with these time limits); the server clock follows its clock.
    void rebuild(HttpTimeouts timeouts = {}, qint64 maxAnswerBytes = kDefaultMaxAnswerBytes)
    {
        // ServerClock is state of the whole process and outlives a harness, so an offset learnt
        // earlier must go first. A test that calls rebuild() itself must do so before it signs in
        // or scripts answers, since the old service and keychain are thrown away.
        ServerClock::resetForTests();
        h_ = std::make_unique<Harness>(timeouts, maxAnswerBytes);
        // ServerClock now points at a member of the current harness. Replacing the harness without
        // this step would leave it measuring against a clock that is gone.
        ServerClock::setDeviceClock(&h_->clock);
    }

private Q_SLOTS:
    void init() { rebuild(); }


    void cleanup()
    {
        // Comes before the harness is destroyed, while the clock given to ServerClock in rebuild()
        // still exists.
        ServerClock::resetForTests();
        h_.reset();
    }

    // --- verbs

    void verbsCarryBodyAndBearer_data()
    {
        // A default QJsonValue is null and stands for a call without data. PUT has no such row
        // because put() takes an object, whereas patch() and del() take an optional one.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QJsonValue>("sentBody");
        QTest::newRow("put") << QByteArray("PUT") << QJsonValue(QJsonObject{{"title", "Torts"}});
        QTest::newRow("patch") << QByteArray("PATCH") << QJsonValue(QJsonObject{{"title", "Contracts"}});
        QTest::newRow("patch without data") << QByteArray("PATCH") << QJsonValue();
        QTest::newRow("delete with data") << QByteArray("DELETE") << QJsonValue(QJsonObject{{"reason", "dup"}});
        QTest::newRow("delete") << QByteArray("DELETE") << QJsonValue();
    }

    void verbsCarryBodyAndBearer()
    {
        QFETCH(QByteArray, method);
        QFETCH(QJsonValue, sentBody);
        const IssuedSession session = h_->signIn();
        // Turns the null of the table into nullopt, so the rows without data really call patch()
        // and del() with no body rather than with an empty object.
        const std::optional<QJsonObject> data =
            sentBody.isObject() ? std::optional(sentBody.toObject()) : std::nullopt;
        // Only the chosen branch is evaluated, so exactly one call is made. Dereferencing data in
        // the first branch relies on the PUT row having an object; a PUT row without one would
        // read an empty optional.
        QCoro::Task<QJsonValue> call = method == "PUT"     ? h_->client->put(QStringLiteral("/things/7"), *data)
                                       : method == "PATCH" ? h_->client->patch(QStringLiteral("/things/7"), data)
                                                           : h_->client->del(QStringLiteral("/things/7"), data);
        const QJsonObject answer = await(std::move(call)).toObject();
        QCOMPARE(answer.value(u"method").toString(), QString::fromLatin1(method));
        QCOMPARE(answer.value(u"id").toString(), QStringLiteral("7"));
        if (data) {
            QCOMPARE(answer.value(u"body").toObject(), *data);
        }
        // The echoed answer shows what the route understood; the recorded request is needed for
        // the headers. It can be dereferenced here because the answer has already arrived, so the
        // request must be on record.
        const RecordedRequest request = *h_->service.last(method, "/things/7");
        QCOMPARE(request.bearerToken(), session.accessToken);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }

    // The same public path is fetched with and without skipAuth while a session is stored. The
    // missing header in the first case is thus due to the flag alone, and the second case shows
    // that a bearer would otherwise go along.
    void postAndSkipAuth()
    {
        const IssuedSession session = h_->signIn();
        const QJsonValue posted = await(h_->client->post(QStringLiteral("/things"), QJsonObject{{"n", 1}}));
        QCOMPARE(posted.toObject().value(u"received").toObject(), QJsonObject({{"n", 1}}));
        QCOMPARE(h_->service.last("POST", "/things")->header("Content-Type"), QByteArray("application/json"));

        QCOMPARE(await(h_->client->get(QStringLiteral("/public"), {}, true)), QJsonValue(QStringLiteral("open")));
        QVERIFY(!h_->service.last("GET", "/public")->hasHeader("Authorization"));
        QCOMPARE(await(h_->client->get(QStringLiteral("/public"))), QJsonValue(QStringLiteral("open")));
        QCOMPARE(h_->service.last("GET", "/public")->bearerToken(), session.accessToken);
    }

    // Nothing is signed in here. Without a stored token the header has to be absent altogether,
    // not present with an empty value.
    void noTokenNoHeader()
    {
        QCOMPARE(await(h_->client->get(QStringLiteral("/public"))), QJsonValue(QStringLiteral("open")));
        QVERIFY(!h_->service.last("GET", "/public")->hasHeader("Authorization"));
    }

    void queryValuesAreEncoded()
    {
        // The text mixes characters that have a meaning in an address: "&" would end the value,
        // "#" would end the query and a bare "+" may be read as a space. It must come back
        // unchanged after the service has decoded it.
        const QVariantMap query{{"q", QStringLiteral("a+b &c=d/é?#")},
                                {"flag", true},
                                {"page", 2},
                                {"tags", QStringList{"x", "y z"}},
                                {"none", QVariant()}};
        const QJsonObject seen = await(h_->client->get(QStringLiteral("/search"), query, true)).toObject();
        QCOMPARE(seen.value(u"q").toString(), QStringLiteral("a+b &c=d/é?#"));
        QCOMPARE(seen.value(u"flag").toString(), QStringLiteral("true"));
        QCOMPARE(seen.value(u"page").toString(), QStringLiteral("2"));
        // A list is sent as one pair per element.
        const RecordedRequest request = *h_->service.server().last("GET", "/api/v1/search");
        // Looks for whole pairs, because the search route keeps one value per key. The list gives
        // tags=x and tags="y z", once each.
        QCOMPARE(request.query.count(std::pair(QStringLiteral("tags"), QStringLiteral("x"))), 1);
        QCOMPARE(request.query.count(std::pair(QStringLiteral("tags"), QStringLiteral("y z"))), 1);
        // A null value is left out of the address.
        QVERIFY(!request.hasQuery(QStringLiteral("none")));
    }

    // --- envelope and failures

    void envelopeUnwrapping_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QJsonValue>("expected");
        // Takes raw text instead of a JSON object, so rows can hold spaces around the envelope,
        // text after it or a bare value, none of which a serialised object could express.
        const auto json = [](const char *text) { return FakeResponse::text(200, text, "application/json"); };
        QTest::newRow("object") << json(R"({"success": true, "data": {"a": 1}})") << QJsonValue(QJsonObject{{"a", 1}});
        QTest::newRow("list") << json(R"({"success": true, "data": [1, 2]})") << QJsonValue(QJsonArray{1, 2});
        QTest::newRow("number") << json(R"({"success": true, "data": 5})") << QJsonValue(5);
        QTest::newRow("text") << json(R"({"success": true, "data": "x"})") << QJsonValue(QStringLiteral("x"));
        // A "data" that is present but null is still unwrapped and gives null. Only a missing
        // "data", as in the next row, makes the client return the whole body.
        QTest::newRow("null") << json(R"({"success": true, "data": null})") << QJsonValue(QJsonValue::Null);
        QTest::newRow("no data: whole body") << json(R"({"success": true})")
                                             << QJsonValue(QJsonObject{{"success", true}});
        // The envelope is opened only if "success" is the boolean true. With false, or with the
        // text "true" as in the row after this, the caller gets the body as it came, including
        // "data".
        QTest::newRow("success false with 200: whole body")
            << json(R"({"success": false, "data": 5})") << QJsonValue(QJsonObject{{"success", false}, {"data", 5}});
        QTest::newRow("success as text: whole body")
            << json(R"({"success": "true", "data": 5})") << QJsonValue(QJsonObject{{"success", "true"}, {"data", 5}});
        QTest::newRow("bare list") << json("[1]") << QJsonValue(QJsonArray{1});
        QTest::newRow("spaces around the envelope")
            << json(" \r\n {\"success\": true, \"data\": 7}\n ") << QJsonValue(7);
        // The text starts like a valid envelope, but the body as a whole is not one JSON value, so
        // it is returned as text instead of yielding the 7.
        QTest::newRow("an object with more after it: the text")
            << json(R"({"success": true, "data": 7} {})") << QJsonValue(QStringLiteral(R"({"success": true, "data": 7} {})"));
        QTest::newRow("bare number") << json(" 42 ") << QJsonValue(42);
        // An answer without a body gives null, so callers of endpoints that return nothing need no
        // special case.
        QTest::newRow("empty 204") << FakeResponse::empty(204) << QJsonValue(QJsonValue::Null);
        QTest::newRow("plain text") << FakeResponse::text(200, "hello") << QJsonValue(QStringLiteral("hello"));
    }

    void envelopeUnwrapping()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QJsonValue, expected);
        // A scripted answer is used once unless a count is given, and it takes the place of the
        // protected route. That is why this test gets its answers without signing in.
        h_->service.script("GET", "/things", answer);
        QCOMPARE(await(h_->client->get(QStringLiteral("/things"))), expected);
    }

    void failureBodies_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("details");
        // The message the client falls back to when the body offers none as text. The code, the
        // message and the details are judged separately: a row can lose one of them and keep the
        // others.
        const QString unexpected = QStringLiteral("An unexpected error occurred.");
        const auto json = [](int status, const char *text) {
            return FakeResponse::text(status, text, "application/json");
        };
        QTest::newRow("service failure")
            << FakeProviderService::failure(404, "NOT_FOUND", "Course not found.", QJsonObject{{"id", "c1"}})
            << ErrorCode::notFound << QStringLiteral("Course not found.") << 404 << QJsonValue(QJsonObject{{"id", "c1"}});
        QTest::newRow("text body") << FakeResponse::text(400, "Bad Request") << ErrorCode::unknown << unexpected << 400
                                   << QJsonValue(QJsonValue::Null);
        QTest::newRow("empty body") << FakeResponse::empty(502) << ErrorCode::unknown << unexpected << 502
                                    << QJsonValue(QJsonValue::Null);
        QTest::newRow("list body") << json(500, "[1]") << ErrorCode::unknown << unexpected << 500
                                   << QJsonValue(QJsonValue::Null);
        // A code the client does not know becomes unknown, but the service's message is still
        // shown. "TEAPOT" with "Short and stout." thus gives unknown with exactly that message and
        // status 409.
        QTest::newRow("unknown code keeps the message")
            << json(409, R"({"errorCode": "TEAPOT", "message": "Short and stout."})") << ErrorCode::unknown
            << QStringLiteral("Short and stout.") << 409 << QJsonValue(QJsonValue::Null);
        QTest::newRow("no code") << json(422, R"({"message": "Check the form."})") << ErrorCode::unknown
                                 << QStringLiteral("Check the form.") << 422 << QJsonValue(QJsonValue::Null);
        QTest::newRow("no message") << json(400, R"({"errorCode": "VALIDATION_ERROR", "details": [1]})")
                                    << ErrorCode::validationError << unexpected << 400 << QJsonValue(QJsonArray{1});
        QTest::newRow("null message") << json(400, R"({"errorCode": "VALIDATION_ERROR", "message": null})")
                                      << ErrorCode::validationError << unexpected << 400 << QJsonValue(QJsonValue::Null);
        // Wrong types count as missing: the number 7 is no code and the list is no message, so
        // both fall back.
        QTest::newRow("code and message not text") << json(400, R"({"errorCode": 7, "message": ["x"]})")
                                                   << ErrorCode::unknown << unexpected << 400
                                                   << QJsonValue(QJsonValue::Null);
        // The client neither waits nor tries again on a 429. The count of one request in the test
        // body holds for this row too.
        QTest::newRow("429 reaches the caller at once")
            << FakeProviderService::failure(429, "TOO_MANY_REQUESTS", "Slow down.") << ErrorCode::tooManyRequests
            << QStringLiteral("Slow down.") << 429 << QJsonValue(QJsonValue::Null);
    }

    void failureBodies()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(ErrorCode, code);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(QJsonValue, details);
        h_->signIn();
        h_->service.script("GET", "/things", answer);
        const auto failure = failureOf(h_->client->get(QStringLiteral("/things")));
        QVERIFY(failure);
        QCOMPARE(failure->errorCode(), code);
        QCOMPARE(failure->message(), message);
        QCOMPARE(failure->statusCode(), status);
        // Details are passed on in whatever JSON form they came, an object or a list. Null stands
        // for a body without them.
        QCOMPARE(failure->details(), details);
        // Nothing but a 401 is tried again.
        QCOMPARE(h_->service.count("GET", "/things"), 1);
        QCOMPARE(h_->refreshes(), 0);
    }

    void connectionRefused()
    {
        // Listens on a free port chosen by the system and closes again, which gives a port on
        // which nobody answers. The connection is then refused at once and no time limit has to
        // run out.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        ApiClient::Options options;
        options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        // A separate client over the same store. Its options carry nothing but the address, so it
        // is not on the harness's manual clock.
        ApiClient client(h_->storage, options);
        const auto failure = failureOf(client.get(QStringLiteral("/things")));
        QVERIFY(failure);
        QCOMPARE(failure->errorCode(), ErrorCode::networkError);
        // Status 0 means that no HTTP answer was received; the tests use it to tell transport
        // failures from answers with an error status.
        QCOMPARE(failure->statusCode(), 0);
        QCOMPARE(failure->message(), QStringLiteral("Please check your connection"));
    }

    void receiveTimeLimit()
    {
        // Only the receive limit is short. Connect and send keep 15 and 30 seconds, so it must be
        // the receive limit that ends the call after 2 seconds on the manual clock.
        rebuild(HttpTimeouts{.connect = 15s, .send = 30s, .receive = 2s});
        h_->service.scriptForever("GET", "/things", FakeResponse::hang());
        const auto call = share(h_->client->get(QStringLiteral("/things")));
        // Makes sure the request is at the service before the clock moves; time advanced earlier
        // would not test the wait for an answer.
        QVERIFY(waitUntil([&] { return h_->service.count("GET", "/things") == 1; }));
        // 1900 ms is just short of the limit of 2000 ms and the call is still open. The next 100
        // ms reach the limit exactly, and that is enough to end it.
        h_->clock.advance(1900ms);
        QVERIFY(!call.isReady());
        h_->clock.advance(100ms);
        const auto failure = failureOf(call);
        QVERIFY(failure);
        QCOMPARE(failure->errorCode(), ErrorCode::networkError);
        QCOMPARE(failure->statusCode(), 0);
        QCOMPARE(failure->message(),
                 QStringLiteral("The request timed out. Please check your connection and try again."));
        // A timed-out GET is not sent again by the client; the caller decides.
        QCOMPARE(h_->service.count("GET", "/things"), 1);
    }

    void slowAnswerWithinTheLimit()
    {
        rebuild(HttpTimeouts{.connect = 15s, .send = 30s, .receive = 2s});
        // The route's own answer, held back by 1500 ms of manual time. That is below the limit of
        // 2000 ms, so the advance releases the answer without setting off the time limit, and the
        // test does not really wait.
        h_->service.script("GET", "/public", FakeResponse::fromRoute().withDelay(1500ms));
        const auto call = share(h_->client->get(QStringLiteral("/public")));
        QVERIFY(waitUntil([&] { return h_->service.count("GET", "/public") == 1; }));
        h_->clock.advance(1500ms);
        QCOMPARE(awaitFuture(call), QJsonValue(QStringLiteral("open")));
    }

    void destroyingTheClientEndsItsRequests()
    {
        h_->service.scriptForever("GET", "/things", FakeResponse::hang());
        // The shared future stays valid after the client is gone, which lets the test see how the
        // call ends.
        const auto call = share(h_->client->get(QStringLiteral("/things")));
        QVERIFY(waitUntil([&] { return h_->service.count("GET", "/things") == 1; }));
        // Destroying the client with a request open must complete the call with an error. A caller
        // left waiting would otherwise never resume, and the await below would not return
        // normally.
        h_->client.reset();
        const auto failure = failureOf(call);
        QVERIFY(failure);
        QCOMPARE(failure->errorCode(), ErrorCode::networkError);
        QCOMPARE(failure->message(), QStringLiteral("A network error occurred. Please try again."));
    }

    void droppedConnection()
    {
        // Scripted for each attempt, not once. Qt may repeat a GET on a new connection by itself,
        // and with a single scripted drop such a repeat would reach the route and hide the
        // failure.
        h_->service.scriptForever("GET", "/things", FakeResponse::drop());
        const auto failure = failureOf(h_->client->get(QStringLiteral("/things")));
        QVERIFY(failure);
        QCOMPARE(failure->errorCode(), ErrorCode::networkError);
        QCOMPARE(failure->statusCode(), 0);
        QCOMPARE(failure->message(), QStringLiteral("A network error occurred. Please try again."));
        // A read changes nothing: whatever happened, nothing is left to settle.
        QVERIFY(!failure->isOutcomeUnknown());
    }

    // The service stores a create and the connection drops before its answer. The network layer
    // must not send it again by itself (Qt would, once, on a new connection): the service holds one
    // record, and the caller hears that the outcome is unknown, to settle by reading the service.
    void aDroppedCreateIsNeverSentTwice_data()
    {
        // The kinds cover the ways a change can be sent: with a JSON body, without a body, and as
        // a multipart form. The text is only a switch for the test body below.
        QTest::addColumn<QString>("kind");
        QTest::newRow("POST") << QStringLiteral("POST");
        QTest::newRow("POST without a body") << QStringLiteral("POST empty");
        QTest::newRow("PATCH") << QStringLiteral("PATCH");
        QTest::newRow("DELETE") << QStringLiteral("DELETE");
        QTest::newRow("multipart POST") << QStringLiteral("multipart");
    }
    void aDroppedCreateIsNeverSentTwice()
    {
        QFETCH(QString, kind);
        h_->signIn();
        int stored = 0;
        // The counter rises before the connection is dropped, like a service that has saved the
        // record but cannot say so.
        h_->service.protectedRoute("*", "/notes", [&stored](const RecordedRequest &, AuthContext &) {
            ++stored;
            return FakeResponse::drop();
        });
        const QJsonObject body{{"text", "Remember the dosage table"}};
        std::optional<ApiException> failure;
        if (kind == "POST") {
            failure = failureOf(h_->client->post(QStringLiteral("/notes"), body));
        } else if (kind == "POST empty") {
            failure = failureOf(h_->client->post(QStringLiteral("/notes")));
        } else if (kind == "PATCH") {
            failure = failureOf(h_->client->patch(QStringLiteral("/notes"), body));
        } else if (kind == "DELETE") {
            failure = failureOf(h_->client->del(QStringLiteral("/notes")));
        } else {
            // postMultipart() takes a function that builds the form rather than a finished form,
            // so that the client can ask for a new one if it has to send again after a refresh.
            auto builder = []() -> QCoro::Task<MultipartForm> {
                MultipartForm form;
                form.addText(QStringLiteral("title"), QStringLiteral("Essay"));
                form.addFile(QStringLiteral("file"), QStringLiteral("essay.pdf"), "application/pdf", QByteArray(4096, 'e'));
                co_return form;
            };
            failure = failureOf(h_->client->postMultipart(QStringLiteral("/notes"), builder));
        }
        QVERIFY(failure);
        // The two counts differ in what they see: "stored" counts runs of the handler, while the
        // server below counts requests of any method on the full path, including any that were
        // turned away before the handler.
        QCOMPARE(stored, 1);
        QCOMPARE(h_->service.server().count("*", FakeProviderService::apiPrefix + "/notes"), 1);
        // This separates the case from an ordinary network error with the same code and status 0:
        // the caller must not simply repeat the change, because it may already have been saved.
        QVERIFY(failure->isOutcomeUnknown());
        QCOMPARE(failure->errorCode(), ErrorCode::networkError);
        QCOMPARE(failure->statusCode(), 0);
        QCOMPARE(failure->message(),
                 QStringLiteral("The connection was lost before the service answered, so this may or may not have been saved."));
    }

    // A create that never reached a connection is an ordinary failure: nothing to settle.
    void aCreateThatNeverLeftHasAKnownOutcome()
    {
        // The counterpart of the dropped create. The connection is refused, so no byte of the
        // request can have reached a service, and the failure keeps the plain connection message
        // although the call is a POST.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        ApiClient::Options options;
        options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        ApiClient client(h_->storage, options);
        const auto failure = failureOf(client.post(QStringLiteral("/notes"), QJsonObject{{"text", "x"}}));
        QVERIFY(failure);
        QVERIFY(!failure->isOutcomeUnknown());
        QCOMPARE(failure->message(), QStringLiteral("Please check your connection"));
    }

    // An answer is read only up to the client's limit: longer ones fail with a clear error as soon
    // as that is known, whether the answer says its length or not.
    void answersLongerThanTheLimitFail_data()
    {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("with a Content-Length") << true;
        QTest::newRow("streamed without a length") << false;
    }
    void answersLongerThanTheLimitFail()
    {
        QFETCH(bool, withLength);
        // The limit is 64 KiB and the text inside the envelope is 100 KiB, so the body is too long
        // by a clear margin in both rows.
        rebuild({}, 64 * 1024);
        const QByteArray page = "{\"success\":true,\"data\":\"" + QByteArray(100 * 1024, 'x') + "\"}";
        if (withLength) {
            h_->service.scriptForever("GET", "/big", FakeResponse::text(200, page, "application/json"));
        } else {
            // The body never ends: only the limit ends the read.
            h_->service.scriptForever("GET", "/big", FakeResponse::stream(200, {}, [page](std::shared_ptr<FakeStreamWriter> w) {
                w->write(page);
            }));
        }
        // Sent with skipAuth because nobody is signed in. No route exists for this path; the
        // scripted answers alone serve it.
        const auto failure = failureOf(h_->client->get(QStringLiteral("/big"), {}, true));
        QVERIFY(failure);
        QCOMPARE(failure->errorCode(), ErrorCode::unknown);
        QCOMPARE(failure->message(), QStringLiteral("The service's answer was too large to read."));
        // The service did answer with 200, but the failure reports status 0, so a caller cannot
        // take a cut-off answer for a received one.
        QCOMPARE(failure->statusCode(), 0);

        // Within the limit, the same kind of answer reads.
        h_->service.clearScripts();
        h_->service.scriptForever("GET", "/big", FakeResponse::text(200, "{\"success\":true,\"data\":\"small\"}",
                                                                      "application/json"));
        QCOMPARE(await(h_->client->get(QStringLiteral("/big"), {}, true)).toString(), QStringLiteral("small"));
    }

    // --- 401 and the single-flight refresh

    void concurrent401sShareOneRefresh()
    {
        // Not only for looking at the output: the wait below recognises the three refused requests
        // by their log lines, so the capture must be installed before the first call.
        LogCapture log;
        const IssuedSession session = h_->signIn();
        h_->service.expireAccessTokens();
        // Holding the refresh for a second of manual time keeps it open until all three requests
        // have been refused. If it ended sooner, a late 401 might start a second refresh and the
        // test would depend on timing.
        h_->service.script("POST", "/auth/refresh", FakeResponse::fromRoute().withDelay(1s));

        const auto a = share(h_->client->get(QStringLiteral("/things")));
        const auto b = share(h_->client->post(QStringLiteral("/things"), QJsonObject{{"n", 2}}));
        const auto c = share(h_->client->del(QStringLiteral("/things/3")));
        // All three have met their 401 while the one refresh is held by the service.
        QVERIFY(waitUntil([&] { return LogCapture::count(QStringLiteral("-> 401")) == 3 && h_->refreshes() == 1; }));
        h_->clock.advance(1s);

        // The serial is 1 although the GET was sent twice: the first attempt was refused before
        // the handler ran.
        QCOMPARE(awaitFuture(a).toObject().value(u"serial").toInt(), 1);
        QCOMPARE(awaitFuture(b).toObject().value(u"received").toObject(), QJsonObject({{"n", 2}}));
        QCOMPARE(awaitFuture(c).toObject().value(u"method").toString(), QStringLiteral("DELETE"));
        QCOMPARE(h_->refreshes(), 1);

        const QString fresh = h_->storedAccessToken();
        QVERIFY(fresh != session.accessToken);
        // Each request goes out exactly twice, first with the old token and then with the new one.
        // Comparing both bearers shows that the second attempt reads the token anew instead of
        // repeating the old header.
        for (const auto &[method, path] : {std::pair<QByteArray, QString>{"GET", "/things"},
                                           {"POST", "/things"},
                                           {"DELETE", "/things/3"}}) {
            const auto sent = h_->service.requests(method, path);
            QCOMPARE(sent.size(), 2);
            QCOMPARE(sent[0].bearerToken(), session.accessToken);
            QCOMPARE(sent[1].bearerToken(), fresh);
        }
        // The refresh carried the stored refresh token and device proof, without a bearer.
        const RecordedRequest refresh = *h_->service.last("POST", "/auth/refresh");
        // The stored refresh token and device proof travel in the body. The expired access token
        // is left out, as it could only be refused.
        QCOMPARE(refresh.jsonObject().value(u"refreshToken").toString(), session.refreshToken);
        QCOMPARE(refresh.jsonObject().value(u"deviceProof").toString(), session.deviceProof);
        QVERIFY(!refresh.hasHeader("Authorization"));
        QVERIFY(h_->expiries.isEmpty());
    }

    void resentRequestIsNotRefreshedAgain()
    {
        h_->signIn();
        // The 401 is scripted for two requests, the first attempt and the one after the refresh.
        // The second refusal goes to the caller with its own message, which keeps a service that
        // refuses every token from causing an endless loop.
        h_->service.script("GET", "/things", FakeProviderService::unauthorized(QStringLiteral("Still no.")), 2);
        const auto failure = failureOf(h_->client->get(QStringLiteral("/things")));
        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), 401);
        QCOMPARE(failure->message(), QStringLiteral("Still no."));
        QCOMPARE(h_->service.count("GET", "/things"), 2);
        QCOMPARE(h_->refreshes(), 1);
    }

    void a401AfterTheRefreshStartsANewOne()
    {
        h_->signIn();
        // The token is valid here; the script alone refuses the request once. The refresh then
        // succeeds and the second attempt reaches the route, giving serial 1.
        h_->service.script("GET", "/things", FakeProviderService::unauthorized());
        QCOMPARE(await(h_->client->get(QStringLiteral("/things"))).toObject().value(u"serial").toInt(), 1);
        // The finished refresh must not be reused for this later 401. A second one has to start,
        // which gives two refreshes in total and serial 2.
        h_->service.script("GET", "/things", FakeProviderService::unauthorized());
        QCOMPARE(await(h_->client->get(QStringLiteral("/things"))).toObject().value(u"serial").toInt(), 2);
        QCOMPARE(h_->refreshes(), 2);
    }

    void requestsThatAreNeverRefreshed_data()
    {
        // The number of refreshes is also the number of extra attempts: 0 means one request in
        // total, 1 means the request is sent a second time after the refresh.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("GET with skipAuth") << QStringLiteral("getSkipAuth") << QStringLiteral("UNAUTHORIZED") << 0;
        QTest::newRow("sign-in, POST with skipAuth") << QStringLiteral("postSkipAuth")
                                                     << QStringLiteral("INVALID_CREDENTIALS") << 0;
        QTest::newRow("POST with skipAuth, other code") << QStringLiteral("postSkipAuth")
                                                        << QStringLiteral("UNAUTHORIZED") << 0;
        QTest::newRow("sign-out, skipRefreshRetry") << QStringLiteral("postSkipRefreshRetry")
                                                    << QStringLiteral("UNAUTHORIZED") << 0;
        // These two codes say that the submitted password or reset token was wrong, not the
        // session. They stop a refresh even when the call carries no flag.
        QTest::newRow("INVALID_CREDENTIALS") << QStringLiteral("post") << QStringLiteral("INVALID_CREDENTIALS") << 0;
        QTest::newRow("INVALID_RESET_TOKEN") << QStringLiteral("post") << QStringLiteral("INVALID_RESET_TOKEN") << 0;
        QTest::newRow("any other 401 is refreshed") << QStringLiteral("post") << QStringLiteral("UNAUTHORIZED") << 1;
    }

    void requestsThatAreNeverRefreshed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(int, refreshes);
        h_->signIn();
        // Scripted without end because the last row asks twice: once before the refresh and once
        // after it. The second refusal is then the failure the caller sees.
        h_->service.scriptForever("*", "/auth/probe", FakeProviderService::failure(401, code, QStringLiteral("No.")));
        const QString path = QStringLiteral("/auth/probe");
        // The two booleans of post() are skipAuth and skipRefreshRetry, in that order. The
        // sign-out row passes false and true: it sends its bearer but must not be refreshed.
        QCoro::Task<QJsonValue> call = kind == QLatin1String("getSkipAuth") ? h_->client->get(path, {}, true)
                                       : kind == QLatin1String("postSkipAuth")
                                           ? h_->client->post(path, QJsonObject{}, true)
                                       : kind == QLatin1String("postSkipRefreshRetry")
                                           ? h_->client->post(path, QJsonObject{}, false, true)
                                           : h_->client->post(path, QJsonObject{});
        const auto failure = failureOf(std::move(call));
        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), 401);
        QCOMPARE(wireValue(failure->errorCode()), code);
        QCOMPARE(h_->refreshes(), refreshes);
        // One request for the call itself plus one more where a refresh took place, so 1 or 2.
        QCOMPARE(h_->service.count("*", path), 1 + refreshes);
    }

    // No redirect is followed, to the service itself or elsewhere, whatever the status and the
    // request: the bearer token, a request's body, the refresh token with the device proof, and the
    // e-mail with the password stay with the service, and the caller gets a clear failure (the
    // other side's answer never reaches it).
    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("sameOrigin");
        QTest::addColumn<int>("status");
        // Four kinds of call, seven statuses and two targets give 56 rows. The refresh has its own
        // kind because the client sends it on its own account and it carries the most sensitive
        // body.
        const char *calls[] = {"GET", "POST", "refresh", "sign-in"};
        for (const char *call : calls) {
            for (const int status : {300, 301, 302, 303, 305, 307, 308}) {
                for (const bool same : {true, false}) {
                    QTest::addRow("%s, %d, %s", call, status, same ? "same origin" : "other origin")
                        << QString::fromLatin1(call) << same << status;
                }
            }
        }
    }

    void redirectsAreNotFollowed()
    {
        QFETCH(QString, call);
        QFETCH(bool, sameOrigin);
        QFETCH(int, status);
        // Another party on another loopback port, answering everything with success.
        FakeHttpServer elsewhere(&h_->clock);
        QVERIFY(elsewhere.listen());
        // Answers with a valid success envelope on purpose: if the client followed the redirect,
        // the call would succeed and the check for a failure would catch it.
        elsewhere.setFallback([](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"from", "elsewhere"}}}});
        });
        int landed = 0;
        // Registered without protection and for each method, so a followed redirect within the
        // same service would be counted whatever the request turned into and whether or not it had
        // a token.
        h_->service.route("*", "/landing", [&landed](const RecordedRequest &) {
            ++landed;
            return FakeProviderService::ok(QJsonObject{{"from", "landing"}});
        });
        const QByteArray target = sameOrigin ? h_->service.apiBaseUrl().toEncoded() + "/landing"
                                             : elsewhere.baseUrl().toEncoded() + "/api/v1/landing";
        // The body names a code that ends the session when it comes from a refused refresh. The
        // refresh rows use it to show that the client does not read the body of a redirect.
        const FakeResponse redirect = FakeResponse::json(status, QJsonObject{{"errorCode", "INVALID_REFRESH_TOKEN"},
                                                                             {"message", "Moved."}})
                                          .withHeader("Location", target);
        const IssuedSession session = h_->signIn();

        std::optional<ApiException> failure;
        if (call == QLatin1String("GET")) {
            h_->service.script("GET", "/things", redirect);
            failure = failureOf(h_->client->get(QStringLiteral("/things")));
        } else if (call == QLatin1String("POST")) {
            h_->service.script("POST", "/things", redirect);
            failure = failureOf(h_->client->post(QStringLiteral("/things"), QJsonObject{{"note", "private"}}));
            // The bearer did go to the service itself, where it belongs. The checks at the end
            // show that it went no further.
            QCOMPARE(h_->service.last("POST", "/things")->bearerToken(), session.accessToken);
        } else if (call == QLatin1String("refresh")) {
            // A 401 sets off the refresh, and only the refresh is answered with the redirect. The
            // GET is therefore never sent a second time, and its first refusal is what the caller
            // gets.
            h_->service.script("GET", "/things", FakeProviderService::unauthorized());
            h_->service.script("POST", "/auth/refresh", redirect);
            failure = failureOf(h_->client->get(QStringLiteral("/things")));
        } else {
            h_->service.script("POST", "/auth/login", redirect);
            const QJsonObject credentials{{"email", "ines.brandt@halvora.example"}, {"password", "Lernen2026!"}};
            failure = failureOf(h_->client->post(QStringLiteral("/auth/login"), credentials, true));
        }

        QVERIFY(failure);
        if (call == QLatin1String("refresh")) {
            // The refresh failed on the redirect: the request fails with its own 401, and the
            // session stays (the answer's body, which names a code that would end it, is not read).
            QCOMPARE(failure->statusCode(), 401);
            QCOMPARE(failure->errorCode(), ErrorCode::unauthorized);
            QCOMPARE(h_->refreshes(), 1);
            QVERIFY(h_->tokensStored());
            QCOMPARE(h_->storedAccessToken(), session.accessToken);
            QVERIFY(h_->expiries.isEmpty());
        } else {
            QCOMPARE(failure->errorCode(), ErrorCode::unknown);
            // The redirect's own status is kept in the failure, unlike transport failures, which
            // report 0.
            QCOMPARE(failure->statusCode(), status);
            QCOMPARE(failure->message(),
                     QStringLiteral("The service answered with a redirect to another address, which the app does not "
                                    "follow."));
        }
        // Neither the address of the other side nor the text of the redirect's body may end up in
        // a message that is shown to the user.
        QVERIFY(!failure->message().contains(QLatin1String("elsewhere")));
        QVERIFY(!failure->message().contains(QLatin1String("Moved.")));
        // Three views of the same rule: no handler run, nothing received by the other server, and
        // no request for the landing path recorded by the service.
        QCOMPARE(landed, 0);
        QVERIFY(elsewhere.requests().isEmpty());
        QCOMPARE(h_->service.count("*", "/landing"), 0);
    }

    void refreshFailures_data()
    {
        // The reason column matters only in the rows that end the session. In the others it is a
        // filler, as the test then expects no signal at all.
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("endsSession");
        QTest::addColumn<ErrorCode>("reason");
        const auto fail = [](int status, const char *code) {
            return FakeProviderService::failure(status, QString::fromLatin1(code), QStringLiteral("Refused."));
        };
        // Ending the session.
        QTest::newRow("401 INVALID_REFRESH_TOKEN") << fail(401, "INVALID_REFRESH_TOKEN") << true
                                                   << ErrorCode::invalidRefreshToken;
        QTest::newRow("400 REFRESH_TOKEN_REUSED") << fail(400, "REFRESH_TOKEN_REUSED") << true
                                                  << ErrorCode::refreshTokenReused;
        // A 400 ends the session only with a code that speaks about the refresh token or the
        // device. With VALIDATION_ERROR, further down, the same status keeps the tokens.
        QTest::newRow("400 DEVICE_REVOKED") << fail(400, "DEVICE_REVOKED") << true << ErrorCode::deviceRevoked;
        QTest::newRow("409 ACCOUNT_DISABLED") << fail(409, "ACCOUNT_DISABLED") << true << ErrorCode::accountDisabled;
        QTest::newRow("403 FORBIDDEN") << fail(403, "FORBIDDEN") << true << ErrorCode::forbidden;
        // With a body that is not JSON the status decides and the reason is unauthorized. The JSON
        // body without a code in the next row gives unknown instead, yet it ends the session just
        // the same.
        QTest::newRow("401 with a text body") << FakeResponse::text(401, "Unauthorized") << true
                                              << ErrorCode::unauthorized;
        QTest::newRow("401 without a code") << FakeResponse::text(401, R"({"message": "x"})", "application/json")
                                            << true << ErrorCode::unknown;
        // Keeping the tokens.
        QTest::newRow("no answer") << FakeResponse::drop() << false << ErrorCode::unknown;
        QTest::newRow("429") << fail(429, "TOO_MANY_REQUESTS") << false << ErrorCode::unknown;
        // Here the code outweighs the status: a 401 or 403 that names a passing condition, such as
        // too many requests, does not sign the user out.
        QTest::newRow("401 TOO_MANY_REQUESTS") << fail(401, "TOO_MANY_REQUESTS") << false << ErrorCode::unknown;
        QTest::newRow("403 NETWORK_ERROR") << fail(403, "NETWORK_ERROR") << false << ErrorCode::unknown;
        QTest::newRow("500") << fail(500, "INTERNAL_SERVER_ERROR") << false << ErrorCode::unknown;
        QTest::newRow("503 with a text body") << FakeResponse::text(503, "Maintenance") << false << ErrorCode::unknown;
        // Here the status outweighs the code: a 5xx answer is taken as trouble on the way, even if
        // it names an invalid refresh token.
        QTest::newRow("502 INVALID_REFRESH_TOKEN") << fail(502, "INVALID_REFRESH_TOKEN") << false
                                                   << ErrorCode::unknown;
        QTest::newRow("400 VALIDATION_ERROR") << fail(400, "VALIDATION_ERROR") << false << ErrorCode::unknown;
        QTest::newRow("404") << fail(404, "NOT_FOUND") << false << ErrorCode::unknown;
        // A 200 counts as a success only if both tokens are there as text. Otherwise the old
        // tokens stay, since overwriting them with nothing would end the session by accident.
        QTest::newRow("200 without tokens")
            << FakeProviderService::ok(QJsonObject{{"user", QJsonObject{{"id", "u"}}}}) << false << ErrorCode::unknown;
        QTest::newRow("200 with tokens that are not text")
            << FakeProviderService::ok(QJsonObject{{"accessToken", 5}, {"refreshToken", "r"}}) << false
            << ErrorCode::unknown;
    }

    void refreshFailures()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, endsSession);
        QFETCH(ErrorCode, reason);
        const IssuedSession session = h_->signIn();
        h_->service.expireAccessTokens();
        // Scripted without end, so that a refresh which is attempted more than once gets the same
        // answer each time.
        h_->service.scriptForever("POST", "/auth/refresh", answer);

        const auto failure = failureOf(h_->client->get(QStringLiteral("/things")));
        QVERIFY(failure);
        // The caller gets the first attempt's own 401.
        QCOMPARE(failure->statusCode(), 401);
        QCOMPARE(failure->errorCode(), ErrorCode::unauthorized);
        QCOMPARE(h_->service.count("GET", "/things"), 1);
        // Only a lower bound, because the number of attempts is not what this test settles; it
        // differs from the exact count in the redirect test.
        QVERIFY(h_->refreshes() >= 1);

        if (endsSession) {
            // When the session ends, both tokens are removed and one signal with the refusal's own
            // code is sent. When it does not, both old tokens must still be there unchanged and
            // nothing may be signalled.
            QVERIFY(!h_->keychain->entries().contains(kAccessKey));
            QVERIFY(!h_->keychain->entries().contains(kRefreshKey));
            QCOMPARE(h_->expiries, QList<ErrorCode>{reason});
        } else {
            QCOMPARE(h_->storedAccessToken(), session.accessToken);
            QCOMPARE(h_->keychain->entries().value(kRefreshKey), session.refreshToken);
            QVERIFY(h_->expiries.isEmpty());
        }
        // The cached user is the session owner's to clear.
        QVERIFY(h_->keychain->entries().contains(kCachedUserKey));
    }

    void noRefreshTokenButAccessToken()
    {
        // An access token without a refresh token cannot be renewed. The 401 then ends the session
        // directly: the token is removed, the reason is unauthorized and no refresh request is
        // sent.
        h_->keychain->entries().insert(kAccessKey, QStringLiteral("lonely-access-token"));
        const auto failure = failureOf(h_->client->get(QStringLiteral("/things")));
        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), 401);
        QVERIFY(!h_->keychain->entries().contains(kAccessKey));
        QCOMPARE(h_->expiries, QList<ErrorCode>{ErrorCode::unauthorized});
        QCOMPARE(h_->refreshes(), 0);
    }

    // A 401 while no token at all is stored (another instance on the same keychain ended the
    // session and removed them): the session's end is signalled, so that a signed-in screen does not
    // go on sending requests without a token; nothing is deleted and no refresh is sent.
    void neitherToken()
    {
        const auto failure = failureOf(h_->client->get(QStringLiteral("/things")));
        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), 401);
        QCOMPARE(h_->expiries, QList<ErrorCode>{ErrorCode::unauthorized});
        QCOMPARE(h_->refreshes(), 0);
        // The keychain records its calls, so this shows more than an unchanged content: not even a
        // needless delete or write was attempted.
        for (const auto &call : h_->keychain->calls()) {
            QVERIFY(call.operation == MemoryKeychainBackend::Operation::read);
        }
    }

    void multipartBodyIsRebuiltForTheRetry()
    {
        const IssuedSession session = h_->signIn();
        h_->service.expireAccessTokens();
        // The body is 300 KiB with a marker at its end. Finding the whole array in the request
        // shows that nothing was cut off.
        const QByteArray file = QByteArray(300 * 1024, 'z') + "END-OF-FILE";
        int built = 0;
        // The captures live in the closure and not in the coroutine's own frame. The closure
        // therefore has to stay alive across the co_await, because the file is read after it.
        auto builder = [&built, file]() -> QCoro::Task<MultipartForm> {
            ++built;
            // Builders may answer asynchronously.
            co_await QCoro::sleepFor(0ms);
            MultipartForm form;
            form.addText(QStringLiteral("title"), QStringLiteral("Essay"));
            form.addFile(QStringLiteral("file"), QStringLiteral("essay \"final\".pdf"), "application/pdf", file);
            co_return form;
        };
        const QJsonValue answer = await(h_->client->postMultipart(QStringLiteral("/uploads"), builder));
        // Each attempt asks the builder for a form of its own: once for the request that met the
        // 401 and once for the request after the refresh.
        QCOMPARE(built, 2);
        QCOMPARE(h_->refreshes(), 1);
        const auto sent = h_->service.requests("POST", "/uploads");
        QCOMPARE(sent.size(), 2);
        // The size in the answer is compared with the second request, since the first was refused
        // before the route could answer.
        QCOMPARE(answer.toObject().value(u"bytes").toInt(), sent[1].body.size());
        for (const RecordedRequest &request : sent) {
            QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
            QVERIFY(request.body.contains(file));
            QVERIFY(request.body.contains("name=\"title\""));
            // A quote inside the file name would end the quoted value in the part's header, so it
            // is sent as %22 and the name stays in one piece.
            QVERIFY(request.body.contains("filename=\"essay %22final%22.pdf\""));
            QVERIFY(request.body.contains("Content-Type: application/pdf"));
        }
        QCOMPARE(sent[0].bearerToken(), session.accessToken);
        QCOMPARE(sent[1].bearerToken(), h_->storedAccessToken());
    }

    void multipartBuilderErrorPassesThrough()
    {
        h_->signIn();
        auto builder = []() -> QCoro::Task<MultipartForm> {
            // The co_return below is not reached, but it makes the lambda a coroutine. The
            // exception is thereby kept in the task and thrown when the client awaits it, not at
            // the call itself.
            throw std::runtime_error("file vanished");
            co_return MultipartForm();
        };
        try {
            await(h_->client->postMultipart(QStringLiteral("/uploads"), builder));
            QFAIL("should have failed");
        } catch (const std::runtime_error &error) {
            // The exception arrives with its own type and text, not wrapped in an ApiException, so
            // the caller can tell a local problem from an answer of the service.
            QCOMPARE(QByteArray(error.what()), QByteArray("file vanished"));
        }
        // The form is built before anything is sent, so a failing builder leaves no half-finished
        // upload at the service.
        QCOMPARE(h_->service.count("POST", "/uploads"), 0);
    }

    // --- merging identical GETs

    void mergeKey_data()
    {
        // The key has the form "generation|path", then "#skipAuth" if set, then "&name=value" for
        // each parameter in sorted order. Two GETs are merged only if the whole key is equal.
        QTest::addColumn<int>("generation");
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<bool>("skipAuth");
        QTest::addColumn<QString>("key");
        QTest::newRow("example") << 3 << QVariantMap{{"page", 1}, {"limit", 20}, {"sortBy", "enrolledAt"}} << false
                                 << QStringLiteral("3|/enrollments&limit=20&page=1&sortBy=enrolledAt");
        QTest::newRow("no query") << 0 << QVariantMap() << false << QStringLiteral("0|/enrollments");
        QTest::newRow("skipAuth") << 1 << QVariantMap{{"b", 2}, {"a", 1}} << true
                                  << QStringLiteral("1|/enrollments#skipAuth&a=1&b=2");
        // A null parameter appears in the key as "q=null" although it is left out of the address,
        // so such a call gets a key different from that of a call without the parameter.
        QTest::newRow("null and booleans") << 0 << QVariantMap{{"q", QVariant()}, {"open", false}} << false
                                           << QStringLiteral("0|/enrollments&open=false&q=null");
        // Character codes: capitals before lower case.
        QTest::newRow("code order") << 0 << QVariantMap{{"b", 1}, {"B", 2}, {"a", 3}} << false
                                    << QStringLiteral("0|/enrollments&B=2&a=3&b=1");
    }

    void mergeKey()
    {
        QFETCH(int, generation);
        QFETCH(QVariantMap, query);
        QFETCH(bool, skipAuth);
        QFETCH(QString, key);
        QCOMPARE(ApiClient::getCoalesceKey(generation, QStringLiteral("/enrollments"), query, skipAuth), key);
    }

    void identicalGetsShareOneRequest()
    {
        h_->signIn();
        h_->service.script("GET", "/things", FakeResponse::fromRoute().withDelay(1s));
        // The two maps are filled in opposite order. QVariantMap sorts by key, and the key text
        // lists the names in that order, so both calls count as identical.
        QVariantMap first;
        first.insert(QStringLiteral("page"), 1);
        first.insert(QStringLiteral("limit"), 20);
        QVariantMap second;
        second.insert(QStringLiteral("limit"), 20);
        second.insert(QStringLiteral("page"), 1);
        // Both calls are made before the answer, which is held for a second, can arrive. The
        // second one finds the first still open and joins it.
        const auto a = share(h_->client->get(QStringLiteral("/things"), first));
        const auto b = share(h_->client->get(QStringLiteral("/things"), second));
        QVERIFY(waitUntil([&] { return h_->service.count("GET", "/things") == 1; }));
        h_->clock.advance(1s);
        QCOMPARE(awaitFuture(a), awaitFuture(b));
        // Serial 1 for both callers means the handler ran once; two separate requests would have
        // given 1 and 2.
        QCOMPARE(awaitFuture(a).toObject().value(u"serial").toInt(), 1);
        QCOMPARE(h_->service.count("GET", "/things"), 1);

        // Done: the next identical GET sends anew.
        QCOMPARE(await(h_->client->get(QStringLiteral("/things"), first)).toObject().value(u"serial").toInt(), 2);
    }

    void mergedGetsShareOneFailure()
    {
        h_->signIn();
        // Only one failure is scripted. If the second call had been sent separately, it would have
        // reached the route and succeeded, and failureB would be empty.
        h_->service.script("GET", "/things",
                           FakeProviderService::failure(500, "DATABASE_ERROR", "Try later.").withDelay(1s));
        const auto a = share(h_->client->get(QStringLiteral("/things")));
        const auto b = share(h_->client->get(QStringLiteral("/things")));
        QVERIFY(waitUntil([&] { return h_->service.count("GET", "/things") == 1; }));
        h_->clock.advance(1s);
        const auto failureA = failureOf(a);
        const auto failureB = failureOf(b);
        QVERIFY(failureA && failureB);
        QCOMPARE(failureA->errorCode(), ErrorCode::databaseError);
        // Compares the full text of both failures, so the second caller is shown to get the same
        // details and not a shortened copy.
        QCOMPARE(failureB->toString(), failureA->toString());
        QCOMPARE(h_->service.count("GET", "/things"), 1);

        // A failed GET is gone from the table.
        QCOMPARE(await(h_->client->get(QStringLiteral("/things"))).toObject().value(u"serial").toInt(), 1);
        QCOMPARE(h_->service.count("GET", "/things"), 2);
    }

    void skipAuthDoesNotMergeWithAuthorised()
    {
        h_->signIn();
        // Two delayed answers are scripted because two requests are expected. The wait for a count
        // of 2 is the actual check: merged calls would stop at 1 and let it run into its limit.
        h_->service.script("GET", "/public", FakeResponse::fromRoute().withDelay(1s), 2);
        const auto a = share(h_->client->get(QStringLiteral("/public")));
        const auto b = share(h_->client->get(QStringLiteral("/public"), {}, true));
        QVERIFY(waitUntil([&] { return h_->service.count("GET", "/public") == 2; }));
        h_->clock.advance(1s);
        // Both calls are awaited so that none is still open when the harness is taken down, and an
        // unexpected failure of either would surface here.
        awaitFuture(a);
        awaitFuture(b);
    }

    void beginSessionEmptiesTheTable()
    {
        h_->signIn();
        h_->service.script("GET", "/things", FakeResponse::fromRoute().withDelay(1s), 2);
        const auto before = share(h_->client->get(QStringLiteral("/things")));
        // The first request has to be open when the new session begins. Otherwise the later GET
        // would be separate anyway and the test would show nothing.
        QVERIFY(waitUntil([&] { return h_->service.count("GET", "/things") == 1; }));
        // Raises the generation from 0 to 1. The same GET now gets a different key, so it cannot
        // be given an answer that was requested under the previous session.
        h_->client->beginSession();
        QCOMPARE(h_->client->sessionGeneration(), 1);
        const auto after = share(h_->client->get(QStringLiteral("/things")));
        QVERIFY(waitUntil([&] { return h_->service.count("GET", "/things") == 2; }));
        h_->clock.advance(1s);
        // Both answers still reach their callers.
        QVERIFY(awaitFuture(before) != awaitFuture(after));
    }

    void refreshBegunUnderAnOlderGenerationStoresNothing()
    {
        const IssuedSession session = h_->signIn();
        int usersSeen = 0;
        h_->client->addUserRefreshedListener([&](const QJsonObject &) { ++usersSeen; });
        h_->service.expireAccessTokens();
        h_->service.script("POST", "/auth/refresh", FakeResponse::fromRoute().withDelay(1s));
        const auto call = share(h_->client->get(QStringLiteral("/things")));
        QVERIFY(waitUntil([&] { return h_->refreshes() == 1; }));
        // The refresh is at the service and its answer is held back when the generation changes.
        // The answer that arrives afterwards is a success, and the client must still discard it:
        // storing it would overwrite the tokens of a session that began in the meantime.
        h_->client->beginSession();
        h_->clock.advance(1s);

        const auto failure = failureOf(call);
        QVERIFY(failure);
        // The waiting request fails with its first 401 and is not sent again, as there is no new
        // token it may use.
        QCOMPARE(failure->statusCode(), 401);
        QCOMPARE(h_->storedAccessToken(), session.accessToken);
        QCOMPARE(h_->keychain->entries().value(kRefreshKey), session.refreshToken);
        // The placeholder from signIn() is still there, so the user in the late answer has not
        // been cached either. The listener count of 0 says the same for the signal.
        QCOMPARE(h_->keychain->entries().value(kCachedUserKey), QStringLiteral(R"({"id":"cached"})"));
        QCOMPARE(usersSeen, 0);
        QVERIFY(h_->expiries.isEmpty());
        QCOMPARE(h_->service.count("GET", "/things"), 1);
    }

    // --- listeners

    void forbiddenCallsEveryListenerOnce()
    {
        h_->signIn();
        int first = 0;
        int second = 0;
        int removed = 0;
        ApiClient &client = *h_->client;
        client.addForbiddenListener([&] { ++first; });
        // Declared before the listener is added because the lambda captures it by reference: the
        // id exists only once addForbiddenListener() has returned, yet the lambda needs it when it
        // runs.
        ApiClient::ListenerId secondId = 0;
        secondId = client.addForbiddenListener([&] {
            ++second;
            // Removing itself while called disturbs nobody: the list is copied first.
            client.removeForbiddenListener(secondId);
        });
        // Removed before the first 403, so its counter has to stay at 0 throughout.
        const auto removedId = client.addForbiddenListener([&] { ++removed; });
        client.removeForbiddenListener(removedId);

        h_->service.script("GET", "/things", FakeProviderService::forbidden(QStringLiteral("audit.read")));
        const auto failure = failureOf(client.get(QStringLiteral("/things")));
        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), 403);
        QCOMPARE(failure->errorCode(), ErrorCode::forbidden);
        QCOMPARE(failure->details().toObject().value(u"requiredPermission").toString(), QStringLiteral("audit.read"));
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
        QCOMPARE(removed, 0);
        QCOMPARE(h_->service.count("GET", "/things"), 1);

        // A 403 to a re-sent request calls them again.
        h_->service.script("GET", "/things", FakeProviderService::unauthorized());
        // Scripts for the same route are used in the order they were added: the first attempt
        // meets the 401, a refresh follows, and the second attempt meets this 403.
        h_->service.script("GET", "/things", FakeProviderService::forbidden());
        QCOMPARE(failureOf(client.get(QStringLiteral("/things")))->statusCode(), 403);
        QCOMPARE(first, 2);
        // Still 1 because this listener took itself off the list during the first 403.
        QCOMPARE(second, 1);
        QCOMPARE(h_->refreshes(), 1);
    }

    void userRefreshedListenersGetTheUser()
    {
        h_->signIn();
        QList<QJsonObject> users;
        const auto id = h_->client->addUserRefreshedListener([&](const QJsonObject &user) { users << user; });
        h_->service.script("GET", "/things", FakeProviderService::unauthorized());
        await(h_->client->get(QStringLiteral("/things")));
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0].value(u"id").toString(), h_->userId);
        // The cached text is parsed and compared as an object, so the order of keys and the
        // spacing in the keychain do not matter.
        QCOMPARE(QJsonDocument::fromJson(h_->keychain->entries().value(kCachedUserKey).toUtf8()).object(), users[0]);

        h_->client->removeUserRefreshedListener(id);
        // Another refresh takes place after the removal. The list staying at one user shows that
        // the listener is gone, not that nothing happened.
        h_->service.script("GET", "/things", FakeProviderService::unauthorized());
        await(h_->client->get(QStringLiteral("/things")));
        QCOMPARE(users.size(), 1);
    }

    void sessionExpiredListenersCanBeRemoved()
    {
        h_->keychain->entries().insert(kAccessKey, QStringLiteral("lonely-access-token"));
        int calls = 0;
        const auto id = h_->client->addSessionExpiredListener([&](ErrorCode) { ++calls; });
        h_->client->removeSessionExpiredListener(id);
        failureOf(h_->client->get(QStringLiteral("/things")));
        QCOMPARE(calls, 0);
        // The harness's own listener is still registered and was called once. This shows that the
        // session did end, so the 0 above is due to the removal.
        QCOMPARE(h_->expiries.size(), 1);
    }

    // --- access token for other HTTP clients

    void freshAccessToken_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<QString>("expect"); // "old", "new" or "none"
        QTest::newRow("no exp") << QStringLiteral("noExp") << 0 << QStringLiteral("old");
        QTest::newRow("opaque token") << QStringLiteral("opaque") << 0 << QStringLiteral("old");
        // The pair of 40 and 20 seconds brackets the margin: a token with 40 seconds left is
        // handed out as it is, while one with 20 seconds left is renewed although it has not
        // expired.
        QTest::newRow("expires in 40 s") << QStringLiteral("ttl40") << 0 << QStringLiteral("old");
        QTest::newRow("expires in 20 s") << QStringLiteral("ttl20") << 1 << QStringLiteral("new");
        QTest::newRow("expired") << QStringLiteral("expired") << 1 << QStringLiteral("new");
        // "none" stands for nullopt: the refused refresh has removed the tokens, so there is
        // nothing left to hand out. In the next row the refresh fails without ending the session,
        // and the old token is returned.
        QTest::newRow("refresh ends the session") << QStringLiteral("endsSession") << 1 << QStringLiteral("none");
        QTest::newRow("refresh fails, session kept") << QStringLiteral("keepsSession") << 1 << QStringLiteral("old");
        QTest::newRow("nothing stored") << QStringLiteral("nothing") << 0 << QStringLiteral("none");
    }

    void freshAccessToken()
    {
        QFETCH(QString, setup);
        QFETCH(int, refreshes);
        QFETCH(QString, expect);
        // The lifetime is set before signIn(), because a token receives its expiry when it is
        // issued. The two failure rows need a token close to its expiry too, or no refresh would
        // be tried.
        if (setup == QLatin1String("ttl20") || setup == QLatin1String("endsSession")
            || setup == QLatin1String("keepsSession")) {
            h_->service.setAccessTokenTtl(20s);
        } else if (setup == QLatin1String("ttl40")) {
            h_->service.setAccessTokenTtl(40s);
        } else if (setup == QLatin1String("expired")) {
            h_->service.setAccessTokenTtl(10s);
        }
        if (setup != QLatin1String("nothing")) {
            h_->signIn();
        }
        if (setup == QLatin1String("noExp")) {
            // Replaces the stored token by a signed one whose payload has no "exp". Without a
            // known expiry the client hands it out unchanged and leaves it to the service to
            // refuse it.
            h_->keychain->entries().insert(kAccessKey, h_->service.signToken(QJsonObject{{"sub", h_->userId}}));
        } else if (setup == QLatin1String("opaque")) {
            h_->keychain->entries().insert(kAccessKey, QStringLiteral("opaque-token"));
        } else if (setup == QLatin1String("expired")) {
            // The lifetime was 10 seconds and the clock moves on by 60, so the token has been
            // expired for 50 seconds.
            h_->clock.advance(60s);
        } else if (setup == QLatin1String("endsSession")) {
            // The access token stays as issued and only the refresh token is replaced by one the
            // service does not know, so the service itself refuses the refresh.
            h_->keychain->entries().insert(kRefreshKey, QStringLiteral("not-a-refresh-token"));
        } else if (setup == QLatin1String("keepsSession")) {
            h_->service.script("POST", "/auth/refresh", FakeProviderService::failure(503, "INTERNAL_SERVER_ERROR", "Down."));
        }
        // Read after the set-up, since some rows have just replaced the token. "old" and "new" are
        // judged against this value.
        const QString before = h_->storedAccessToken();

        const std::optional<QString> token = await(h_->client->freshAccessToken());
        QCOMPARE(h_->refreshes(), refreshes);
        if (expect == QLatin1String("none")) {
            QCOMPARE(token, std::nullopt);
        } else if (expect == QLatin1String("old")) {
            QCOMPARE(token, std::optional(before));
        } else {
            // The returned token must differ from the old one and be the one in the keychain, so
            // that later API calls use the same token as the other HTTP client.
            QVERIFY(token && *token != before);
            QCOMPARE(*token, h_->storedAccessToken());
        }
    }

    void expiryOf_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QDateTime>("expiry"); // invalid: none
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1768467600, Qt::UTC);
        // The payload is 18 bytes, a multiple of three, so its encoding has 24 characters and
        // would need no padding in any case.
        QTest::newRow("exp") << tokenWithPayload(R"({"exp":1768467600})") << at;
        QTest::newRow("one padding character") << tokenWithPayload(R"({"exp":1768467600,"a":"xy"})") << at;
        // The payload is 28 bytes, one more than a multiple of three. Its base64 form would end in
        // two "=" characters, which tokenWithPayload() leaves out, so the reader has to manage
        // without them.
        QTest::newRow("two padding characters") << tokenWithPayload(R"({"exp":1768467600,"a":"xyz"})") << at;
        QTest::newRow("padded already")
            << QStringLiteral("h.%1.s").arg(QString::fromLatin1(QByteArray(R"({"exp":1768467600,"a":"xy"})")
                                                                     .toBase64(QByteArray::Base64UrlEncoding)))
            << at;
        QTest::newRow("no exp") << tokenWithPayload(R"({"sub":"u"})") << QDateTime();
        // The expiry must be a whole JSON number. Digits inside a text, and a value with a
        // fraction as in the next row, count as no expiry instead of being converted.
        QTest::newRow("exp as text") << tokenWithPayload(R"({"exp":"1768467600"})") << QDateTime();
        QTest::newRow("exp with a fraction") << tokenWithPayload(R"({"exp":1768467600.5})") << QDateTime();
        QTest::newRow("payload a list") << tokenWithPayload(R"([1768467600])") << QDateTime();
        QTest::newRow("payload not JSON") << tokenWithPayload("exp=1768467600") << QDateTime();
        // The byte 0xFF cannot occur in UTF-8. The "exp" before it would be readable, but a
        // payload that is broken anywhere is refused as a whole.
        QTest::newRow("payload not UTF-8") << tokenWithPayload("{\"exp\":1768467600,\"a\":\"\xff\"}") << QDateTime();
        // "+" and "/" belong to the ordinary base64 alphabet; the URL form uses "-" and "_" in
        // their place.
        QTest::newRow("not base64url") << QStringLiteral("h.e+y/J.s") << QDateTime();
        QTest::newRow("two parts") << QStringLiteral("header.payload") << QDateTime();
        // The second part alone would give a valid expiry. The token is still refused, because it
        // must have exactly three parts.
        QTest::newRow("four parts") << tokenWithPayload(R"({"exp":1768467600})") + QStringLiteral(".x") << QDateTime();
        QTest::newRow("opaque") << QStringLiteral("opaque-token") << QDateTime();
    }

    void expiryOf()
    {
        QFETCH(QString, token);
        QFETCH(QDateTime, expiry);
        const auto read = ApiClient::expiryOf(token);
        // The table uses an invalid QDateTime for "none", while expiryOf() returns an empty
        // optional, so the two are compared by whether a value exists before the value itself is.
        QCOMPARE(read.has_value(), expiry.isValid());
        if (read) {
            QCOMPARE(*read, expiry);
        }
    }

    // --- server time

    void dateHeadersReachTheServerClock()
    {
        h_->signIn();
        const QDateTime now = h_->clock.nowUtc();
        // The service claims a time one hour ahead of the shared manual clock. That clock stands
        // still during the test, so the offset can be compared exactly.
        h_->service.server().setDateHeader(DateHeader::fixed(now.addSecs(3600)));
        await(h_->client->get(QStringLiteral("/public")));
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(1h));

        // Failed answers teach nothing.
        h_->service.server().setDateHeader(DateHeader::fixed(now.addSecs(7200), HttpDateForm::Rfc850));
        h_->service.script("GET", "/things", FakeProviderService::notFound());
        failureOf(h_->client->get(QStringLiteral("/things")));
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(1h));

        // Neither does a successful answer without a Date header.
        h_->service.server().setDateHeader(DateHeader::absent());
        await(h_->client->get(QStringLiteral("/public")));
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(1h));
    }

    void refreshAnswerReachesTheServerClock()
    {
        // A lifetime of 20 seconds is short enough that freshAccessToken() renews the token
        // without any other request having to meet a 401 first.
        h_->service.setAccessTokenTtl(20s);
        h_->signIn();
        h_->service.server().setDateHeader(DateHeader::fixed(h_->clock.nowUtc().addSecs(-300), HttpDateForm::Asctime));
        QVERIFY(await(h_->client->freshAccessToken()).has_value());
        QCOMPARE(h_->refreshes(), 1);
        // The refresh was the only request of the test, so the offset checked below can have come
        // from no other answer. It is negative, as the service's time lies five minutes behind the
        // clock.
        QCOMPARE(h_->service.server().requests().size(), 1);
        QCOMPARE(ServerClock::offset(), std::chrono::microseconds(-300s));
    }

    // --- secrecy

    void tokensNeverReachLogsOrExceptions()
    {
        // Installed before signing in, so that everything logged from then on, including the debug
        // lines of the client, is searched for secrets.
        LogCapture log;
        const IssuedSession session = h_->signIn();
        QStringList texts;

        // A refresh that succeeds, then one that ends the session.
        h_->service.expireAccessTokens();
        await(h_->client->get(QStringLiteral("/things")));
        // The tokens from the successful refresh are secrets as well. They are noted now because
        // the next refresh is refused and removes them from the keychain.
        const QString refreshed = h_->storedAccessToken();
        const QString refreshedRefresh = h_->keychain->entries().value(kRefreshKey);
        h_->service.expireAccessTokens();
        h_->service.script("POST", "/auth/refresh", FakeProviderService::failure(401, "REFRESH_TOKEN_REUSED", "Gone."));
        texts << failureOf(h_->client->get(QStringLiteral("/things")))->toString();
        // A request whose token the service refuses outright, with the token echoed in the body.
        h_->keychain->entries().insert(kAccessKey, session.accessToken);
        h_->service.script("GET", "/public",
                           FakeResponse::text(400, session.accessToken.toUtf8(), "text/plain"));
        const auto echoed = failureOf(h_->client->get(QStringLiteral("/public")));
        texts << echoed->toString() << QString::fromUtf8(echoed->what());

        // Guards against an empty success: if nothing had been captured, the search below would
        // find no secret and prove nothing.
        QVERIFY(LogCapture::count(QStringLiteral("/auth/refresh")) >= 2);
        const QStringList secrets = {session.accessToken, session.refreshToken, session.deviceProof, refreshed,
                                     refreshedRefresh};
        for (const QString &secret : secrets) {
            // Each string contains the empty string, so a missing secret would make the search
            // below fail with a misleading message. This check names the real cause.
            QVERIFY(!secret.isEmpty());
            for (const QString &line : LogCapture::lines() + texts) {
                QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("secret in: ") + line.left(60)));
            }
        }
    }

    // --- provider

    void providerBuildsOneClientOverTheStore()
    {
        state::Container container;
        // Puts the harness's store, with its keychain in memory, in place of the one the provider
        // would build, so the test does not touch the system's keychain.
        container.overrideWithValue(secureStorageProvider, h_->storage);
        const std::shared_ptr<ApiClient> client = container.read(apiClientProvider);
        QVERIFY(client);
        // The second read must return the same object. Two clients over one store would each keep
        // their own table of open GETs and their own refresh, and requests would no longer share
        // them.
        QCOMPARE(container.read(apiClientProvider), client);
        QCOMPARE(client->sessionGeneration(), 0);
        QCOMPARE(ApiClient::defaultBaseUrl().path(), QStringLiteral("/api/v1"));
        QCOMPARE(ApiClient::defaultBaseUrl().scheme(), QStringLiteral("https"));
    }
};

// A QCoreApplication is enough here, as the tests need an event loop but no window system. The
// class with Q_OBJECT is defined in this source file, so the generated moc code has to be included
// after it.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
