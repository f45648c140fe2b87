/*
 * Runs HTTP requests against a FakeProviderService listening in the same process and checks the
 * JSON answers, the service's own state and the effect of passing time. Before each test or data
 * row init() builds a new clock, service and student account, and cleanup() takes the service
 * down, so sessions and devices do not carry over. Requests go through call(), which turns the
 * reply into an Answer; signIn(), refresh() and me() are short forms of it. Tests reach past HTTP
 * where they need to, by changing the service or the student record directly or by moving the
 * shared clock. ThingsModule plugs extra routes into the service for the paging and permission
 * tests.
 */
#include "support/await.h"
#include "support/fake_provider_service.h"
#include "support/manual_clock.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>

using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

const QString studentEmail = QStringLiteral("ines.brandt@halvora.example");
const QString studentPassword = QStringLiteral("Lernen2026!");
// deviceA is the default for sign-ins. deviceB stands for a second device, needed where a device
// limit is hit or where two sign-ins must stay apart.
const QString deviceA = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString deviceB = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

// The status stays 0 and the body empty when no HTTP response came in time, so a test that
// compares the status fails on that line.
struct Answer {
    int status = 0;
    QJsonObject body;
    QByteArray retryAfter;

    // A missing or non-object "data" gives an empty object, and lookups in it give empty values.
    // Tests therefore check the status or that a token is not empty before they rely on it.
    QJsonObject data() const { return body.value("data").toObject(); }
    QString errorCode() const { return body.value("errorCode").toString(); }
    QJsonObject details() const { return body.value("details").toObject(); }
};

QJsonObject deviceJson(const QString &identifier, const QString &proof = {})
{
    QJsonObject device{{"deviceIdentifier", identifier}, {"deviceName", "Ines's MacBook"}, {"platform", "DESKTOP"}};
    // Without a proof the key is left out altogether, as on a first sign-in when the client has
    // none yet.
    if (!proof.isEmpty()) {
        device.insert("deviceProof", proof);
    }
    return device;
}

QJsonObject loginBody(const QString &email, const QString &password, const QString &device = deviceA,
                      const QString &proof = {})
{
    return QJsonObject{{"email", email}, {"password", password}, {"device", deviceJson(device, proof)}};
}

// Decodes one base64url part of a token as a JSON object.
QJsonObject tokenPart(const QString &token, int index)
{
    // Index 0 is the header and 1 the payload. value() gives an empty string for an index that is
    // out of range, so a malformed token ends as an empty object. The signature is not checked
    // here.
    const QByteArray part = token.split(QLatin1Char('.')).value(index).toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding)).object();
}

// A test module: a paged list and a protected, permission-checked record.
class ThingsModule final : public FakeServiceModule {
public:
    // The handlers capture this and read things_ when a request arrives, so items seeded after the
    // routes are installed are still served. The module must live as long as its routes can be
    // called.
    void install(FakeProviderService &service) override
    {
        // No permission is listed for this route: a signed-in caller is enough, and the student,
        // who has only courses.read, gets the list.
        service.protectedRoute("GET", "/things", [this](const RecordedRequest &request, AuthContext &) {
            return FakeProviderService::paged(things_, request);
        });
        // The list after the handler names the permissions the caller needs. Without things.read
        // the caller gets 403 FORBIDDEN in place of the record.
        service.protectedRoute(
            "GET", "/things/:id",
            [this](const RecordedRequest &request, AuthContext &context) {
                for (const auto &thing : things_) {
                    // Both sides are strings. An id stored as a JSON number would read as an empty
                    // string here and would not match.
                    if (thing.toObject().value("id").toString() == request.param("id")) {
                        return FakeProviderService::ok(QJsonObject{{"thing", thing}, {"viewer", context.user.id}});
                    }
                }
                return FakeProviderService::notFound();
            },
            {"things.read"});
    }

    // Appends the ids "1" to "5" without clearing first, so a second call would put each of them
    // in the list twice.
    void seedDemoData(FakeProviderService &) override
    {
        for (int i = 1; i <= 5; ++i) {
            things_.append(QJsonObject{{"id", QString::number(i)}});
        }
    }

private:
    QJsonArray things_;
};

} // namespace

class FakeProviderServiceTest : public QObject {
    Q_OBJECT

private:
    // The service works with a plain pointer to this clock, so the clock has to outlive it. Being
    // declared first, it is destroyed last; between tests cleanup() drops the service before
    // init() replaces the clock.
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<FakeProviderService> service_;
    // One manager serves all tests, which is why cleanup() has to clear its connections.
    QNetworkAccessManager nam_;
    // Points at the user record inside service_, so it is valid only from init() to cleanup().
    // Writes through it change what the service sees at once.
    FakeUser *student_ = nullptr;

    // Sends one request and waits for its reply for up to 10 seconds. An empty body sends no bytes
    // at all, not "{}", and an empty bearer sends no Authorization header.
    Answer call(const QByteArray &verb, const QString &path, const QJsonObject &body = {}, const QString &bearer = {})
    {
        // The path is joined as text, so it can carry a query such as "/things?page=2&limit=2".
        QNetworkRequest request(QUrl(service_->apiBaseUrl().toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!bearer.isEmpty()) {
            request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
        }
        const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        // Owning the reply here frees it on return; if the deadline has passed, destroying it also
        // aborts the transfer.
        std::unique_ptr<QNetworkReply> reply(nam_.sendCustomRequest(request, verb, payload));
        QDeadlineTimer deadline(10s);
        // The reply is delivered through the event loop, so the loop must be kept running while
        // waiting. The 20 ms limit hands control back so that the deadline is looked at again.
        while (!reply->isFinished() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        Answer answer;
        // The reply's error state is not consulted: a 401 or 403 is often the answer a test wants,
        // and its body is read like any other.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = QJsonDocument::fromJson(reply->readAll()).object();
        answer.retryAfter = reply->rawHeader("Retry-After");
        return answer;
    }

    // Sends no device proof. The service accepts that for a device it already knows, so a test can
    // call this repeatedly on deviceA without using up another device slot.
    Answer signIn(const QString &device = deviceA, const QString &password = studentPassword)
    {
        return call("POST", "/auth/login", loginBody(studentEmail, password, device));
    }

    // The token travels in the body, without a bearer. A successful call uses it up, so the caller
    // must go on with the token in the answer.
    Answer refresh(const QString &refreshToken)
    {
        return call("POST", "/auth/refresh", QJsonObject{{"refreshToken", refreshToken}});
    }

    // The simplest protected route, used to find out whether an access token is still accepted.
    Answer me(const QString &accessToken) { return call("GET", "/auth/me", {}, accessToken); }

private Q_SLOTS:
    // Requests go straight to the local service, whatever proxy the application is set to use.
    void initTestCase() { nam_.setProxy(QNetworkProxy::NoProxy); }

    void init()
    {
        clock_ = std::make_unique<ManualClock>();
        service_ = std::make_unique<FakeProviderService>(clock_.get());
        // call() needs the service's address. A failure here makes Qt Test skip the test function,
        // so it doesn't run against a service that is not listening.
        QVERIFY(service_->listen());
        // The student deliberately lacks things.read: modulesRefuseWhatTheCallerMayNotDo() needs
        // the refusal first and grants the permission later.
        student_ = &service_->addUser(FakeUser{
            .email = studentEmail,
            .password = studentPassword,
            .firstName = "Ines",
            .lastName = "Brandt",
            .roles = {"Student"},
            .permissions = {"courses.read"},
        });
    }

    void cleanup()
    {
        // The service goes first, then the cached connections, so the next test does not reuse a
        // connection kept open to the old service.
        service_.reset();
        nam_.clearConnectionCache();
    }

    void signInAnswersWithSignedTokensAndTheUser()
    {
        // Must come before the sign-in, because the expiry is written into the token when it is
        // issued.
        service_->setAccessTokenTtl(600s);
        const Answer answer = signIn();
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body.value("success"), QJsonValue(true));
        const QJsonObject data = answer.data();
        QCOMPARE(data.value("accessTokenExpiresInSeconds").toInt(), 600);
        QCOMPARE(data.value("user").toObject(), student_->toJson());
        // Nothing in init() sets a limit, so 2 is the default number of devices for a new user.
        QCOMPARE(data.value("user").toObject().value("maxDevices").toInt(), 2);
        QVERIFY(!data.value("refreshToken").toString().isEmpty());

        const QString access = data.value("accessToken").toString();
        // Two dots mean three parts: header, payload and signature.
        QCOMPARE(access.count(QLatin1Char('.')), 2);
        QCOMPARE(tokenPart(access, 0), (QJsonObject{{"alg", "HS256"}, {"typ", "JWT"}}));
        const QJsonObject payload = tokenPart(access, 1);
        // The exact comparisons below depend on the clock standing still since the sign-in. With a
        // lifetime of 600 s, exp is exactly iat + 600.
        const qint64 now = clock_->nowUtc().toSecsSinceEpoch();
        QCOMPARE(payload.value("sub").toString(), student_->id);
        QCOMPARE(payload.value("iat").toInteger(), now);
        QCOMPARE(payload.value("exp").toInteger(), now + 600);

        // The device is registered with what the client sent, and carries the issued proof.
        const QList<FakeDevice> devices = service_->devices(student_->id);
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.first().deviceIdentifier, deviceA);
        QCOMPARE(devices.first().deviceName, QStringLiteral("Ines's MacBook"));
        QCOMPARE(data.value("deviceProof").toString(), devices.first().proof);
        QVERIFY(!devices.first().proof.isEmpty());

        const Answer user = me(access);
        QCOMPARE(user.status, 200);
        QCOMPARE(user.body.value("data").toObject(), student_->toJson());

        const Answer chat = call("POST", "/auth/murvex-session", {}, access);
        QCOMPARE(chat.status, 200);
        QVERIFY(!chat.data().value("accessToken").toString().isEmpty());
        QCOMPARE(chat.data().value("role").toString(), QStringLiteral("member"));
    }

    void signInWithAKnownDeviceReusesItsRegistration()
    {
        const QString proof = signIn().data().value("deviceProof").toString();
        // deviceA already fills the only slot. If the second sign-in counted as a new device, it
        // would be refused with DEVICE_LIMIT_EXCEEDED.
        service_->setDeviceLimit(student_->id, 1);
        const Answer again = call("POST", "/auth/login", loginBody(studentEmail, studentPassword, deviceA, proof));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.data().value("deviceProof").toString(), proof);
        QCOMPARE(service_->devices(student_->id).size(), 1);
    }

    void signInFailures_data()
    {
        // The text in this column selects a branch in signInFailures(). An empty string means that
        // the service is left as init() made it.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QJsonObject>("details"); // the keys that must be there

        QTest::newRow("wrong password") << "" << loginBody(studentEmail, "Lernen2026?") << 401
                                        << "INVALID_CREDENTIALS" << QJsonObject{};
        // Same status and code as for a wrong password, so these do not tell a client whether an
        // account exists.
        QTest::newRow("unknown address") << "" << loginBody("nobody@halvora.example", studentPassword) << 401
                                         << "INVALID_CREDENTIALS" << QJsonObject{};
        QTest::newRow("password differs in case") << "" << loginBody(studentEmail, studentPassword.toUpper()) << 401
                                                  << "INVALID_CREDENTIALS" << QJsonObject{};
        QTest::newRow("account disabled") << "disable" << loginBody(studentEmail, studentPassword) << 403
                                          << "ACCOUNT_DISABLED" << QJsonObject{};
        // deviceA, registered by the setup, holds the single slot, so deviceB would be the second
        // device and is refused.
        QTest::newRow("device limit reached")
            << "one device, limit one" << loginBody(studentEmail, studentPassword, deviceB) << 403
            << "DEVICE_LIMIT_EXCEEDED" << QJsonObject{{"maxDevices", 1}};
        QTest::newRow("rate limit forced") << "force rate limit" << loginBody(studentEmail, studentPassword) << 429
                                           << "LOGIN_RATE_LIMITED" << QJsonObject{{"retryAfterSeconds", 90}};
        // The limit is set for the address in lower case and the sign-in sends it in upper case,
        // so the row passes only if the service ignores case when it compares addresses.
        QTest::newRow("rate limit forced for this address")
            << "force rate limit for the address" << loginBody(studentEmail.toUpper(), studentPassword) << 429
            << "LOGIN_RATE_LIMITED" << QJsonObject{{"retryAfterSeconds", 90}};
        // The identifier is that of a registered device, so the limit is not the obstacle; the
        // proof that does not match it is.
        QTest::newRow("proof of another registration")
            << "one device, limit one" << loginBody(studentEmail, studentPassword, deviceA, "forged-proof") << 403
            << "DEVICE_PROOF_INVALID" << QJsonObject{};
        QTest::newRow("no device") << "" << QJsonObject{{"email", studentEmail}, {"password", studentPassword}} << 400
                                   << "VALIDATION_ERROR" << QJsonObject{};
        QTest::newRow("no password") << "" << QJsonObject{{"email", studentEmail}} << 400 << "VALIDATION_ERROR"
                                     << QJsonObject{};
    }

    void signInFailures()
    {
        QFETCH(QString, setup);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, errorCode);
        QFETCH(QJsonObject, details);

        if (setup == "disable") {
            service_->setAccountDisabled(student_->id, true);
        } else if (setup == "one device, limit one") {
            // Registers deviceA directly in the service, without a login request before the one
            // under test.
            service_->issueSession(student_->id, deviceA);
            service_->setDeviceLimit(student_->id, 1);
        } else if (setup == "force rate limit") {
            service_->forceLoginRateLimit(90s);
        } else if (setup == "force rate limit for the address") {
            service_->forceLoginRateLimit(90s, studentEmail);
        }
        // Counted after the setup, so a device it registered is included: the rows with "one
        // device, limit one" must go from 1 to 1, the others from 0 to 0.
        const int devicesBefore = service_->devices(student_->id).size();

        const Answer answer = call("POST", "/auth/login", body);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.errorCode(), errorCode);
        QVERIFY(!answer.body.value("message").toString().isEmpty());
        // The key has to be present even when there is nothing to report.
        QVERIFY(answer.body.contains("details"));
        // Compares only the keys named in the row; the answer may hold more details than these.
        for (auto it = details.begin(); it != details.end(); ++it) {
            QCOMPARE(answer.details().value(it.key()), it.value());
        }
        QVERIFY(!answer.body.contains("data"));
        QCOMPARE(service_->devices(student_->id).size(), devicesBefore);
    }

    void repeatedWrongPasswordsRateLimitTheAddress()
    {
        // Three failures lock the address for 60 s.
        service_->setLoginRateLimit(3, 60s);
        for (int i = 0; i < 3; ++i) {
            // The third failure still reads as wrong credentials. The lock shows from the fourth
            // attempt on.
            QCOMPARE(signIn(deviceA, "Wrong2026!").errorCode(), QStringLiteral("INVALID_CREDENTIALS"));
        }
        // Locked: even the right password is refused, and the wait counts down with the clock.
        Answer limited = signIn();
        QCOMPARE(limited.status, 429);
        QCOMPARE(limited.errorCode(), QStringLiteral("LOGIN_RATE_LIMITED"));
        QCOMPARE(limited.details().value("retryAfterSeconds").toInt(), 60);
        // The header must give the same wait as the body, for clients that read only one of them.
        QCOMPARE(limited.retryAfter, QByteArray("60"));
        clock_->advance(45s);
        // 60 - 45 = 15 s are left. This refused attempt does not extend the lock, since the
        // sign-in 15 s later succeeds.
        QCOMPARE(signIn().details().value("retryAfterSeconds").toInt(), 15);
        // Another address is not affected.
        service_->addUser(FakeUser{.email = "other@halvora.example", .password = studentPassword});
        QCOMPARE(call("POST", "/auth/login", loginBody("other@halvora.example", studentPassword)).status, 200);

        // 45 + 15 = 60 s: the lock is over at exactly its full length, not one second after it.
        clock_->advance(15s);
        QCOMPARE(signIn().status, 200);
        // A success starts the count again.
        QCOMPARE(signIn(deviceA, "Wrong2026!").errorCode(), QStringLiteral("INVALID_CREDENTIALS"));
        // If the three earlier failures still counted, the one just before would have locked the
        // address again and this would be a 429.
        QCOMPARE(signIn().status, 200);
    }

    void refreshRotatesAndDetectsReuse()
    {
        const Answer first = signIn();
        const QString r1 = first.data().value("refreshToken").toString();
        const Answer second = refresh(r1);
        QCOMPARE(second.status, 200);
        const QString r2 = second.data().value("refreshToken").toString();
        const QString a2 = second.data().value("accessToken").toString();
        QVERIFY(r2 != r1);
        // The clock has not moved between the two, so iat and exp alone would not make the tokens
        // differ.
        QVERIFY(a2 != first.data().value("accessToken").toString());
        QCOMPARE(second.data().value("user").toObject().value("id").toString(), student_->id);
        QVERIFY(!service_->isRefreshTokenLive(r1));
        QVERIFY(service_->isRefreshTokenLive(r2));

        // Exchanges once more, so that r1 is two steps old when it comes back and r3 is the live
        // token of this sign-in.
        const QString r3 = refresh(r2).data().value("refreshToken").toString();
        QVERIFY(!r3.isEmpty());

        // Another sign-in of the same user, on another device, must survive what follows.
        const Answer other = signIn(deviceB);
        QCOMPARE(other.status, 200);

        // An exchanged token comes back: the whole sign-in ends.
        const Answer reused = refresh(r1);
        QCOMPARE(reused.status, 401);
        QCOMPARE(reused.errorCode(), QStringLiteral("REFRESH_TOKEN_REUSED"));
        // r3 was never exchanged, so it is reported as invalid and not as reused: it fell together
        // with its session.
        QCOMPARE(refresh(r3).errorCode(), QStringLiteral("INVALID_REFRESH_TOKEN"));
        // a2 has not expired and its signature is good. The refusal shows that the service also
        // checks whether the session behind an access token still exists.
        QCOMPARE(me(a2).status, 401);
        QCOMPARE(me(a2).errorCode(), QStringLiteral("UNAUTHORIZED"));

        // Reuse ends only the sign-in the token came from, so the session on deviceB can still be
        // used and refreshed.
        QCOMPARE(me(other.data().value("accessToken").toString()).status, 200);
        QCOMPARE(refresh(other.data().value("refreshToken").toString()).status, 200);

        QCOMPARE(refresh("never-issued").errorCode(), QStringLiteral("INVALID_REFRESH_TOKEN"));
        // A missing token is a malformed request and has its own code, unlike a token the service
        // does not know.
        QCOMPARE(call("POST", "/auth/refresh", QJsonObject{}).errorCode(), QStringLiteral("VALIDATION_ERROR"));
    }

    void sessionEnds_data()
    {
        QTest::addColumn<QString>("event");
        // Only the refresh status has a column. The access token is refused with 401 in all four
        // rows, even where a disabled account makes the refresh answer 403.
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<QString>("refreshCode");
        QTest::addColumn<QString>("meCode");
        QTest::newRow("device reset") << "revoke device" << 401 << "DEVICE_REVOKED" << "DEVICE_REVOKED";
        QTest::newRow("account disabled") << "disable" << 403 << "ACCOUNT_DISABLED" << "ACCOUNT_DISABLED";
        QTest::newRow("signed out") << "logout" << 401 << "INVALID_REFRESH_TOKEN" << "UNAUTHORIZED";
        QTest::newRow("password changed") << "change password" << 401 << "INVALID_REFRESH_TOKEN" << "UNAUTHORIZED";
    }

    void sessionEnds()
    {
        QFETCH(QString, event);
        QFETCH(int, refreshStatus);
        QFETCH(QString, refreshCode);
        QFETCH(QString, meCode);

        const Answer session = signIn();
        const QString access = session.data().value("accessToken").toString();
        const QString refreshToken = session.data().value("refreshToken").toString();
        if (event == "revoke device") {
            // The one sign-in above registered one device, so first() is the device of this
            // session.
            service_->revokeDevice(service_->devices(student_->id).first().id);
        } else if (event == "disable") {
            service_->setAccountDisabled(student_->id, true);
        } else if (event == "logout") {
            // The status is checked here so that a logout that failed is not mistaken for a
            // session that refuses to end.
            QCOMPARE(call("POST", "/auth/logout", {{"refreshToken", refreshToken}}, access).status, 200);
        } else if (event == "change password") {
            // A password change also ends the session that asked for it, so the client has to sign
            // in again.
            QCOMPARE(call("POST", "/auth/change-password",
                          {{"currentPassword", studentPassword}, {"newPassword", "Neues2026Passwort"}}, access)
                         .status,
                     200);
        }

        const Answer refused = refresh(refreshToken);
        QCOMPARE(refused.status, refreshStatus);
        QCOMPARE(refused.errorCode(), refreshCode);
        // The clock has not moved since the sign-in, so expiry cannot be the cause of this
        // refusal; the event is.
        const Answer user = me(access);
        QCOMPARE(user.status, 401);
        QCOMPARE(user.errorCode(), meCode);
    }

    void aResetDeviceSignsInAsANewRegistration()
    {
        const QString proof = signIn().data().value("deviceProof").toString();
        service_->revokeDevice(service_->devices(student_->id).first().id);
        service_->setDeviceLimit(student_->id, 1);
        // Sends the proof of the revoked registration. It is not refused as DEVICE_PROOF_INVALID;
        // the device is registered anew and gets a different proof.
        const Answer again = call("POST", "/auth/login", loginBody(studentEmail, studentPassword, deviceA, proof));
        QCOMPARE(again.status, 200);
        QVERIFY(again.data().value("deviceProof").toString() != proof);
        QCOMPARE(service_->devices(student_->id).size(), 1);
        // Passing true also counts revoked devices: the old registration and the new one make 2.
        // The revoked one does not use up a slot, or the limit of 1 would have refused the
        // sign-in.
        QCOMPARE(service_->devices(student_->id, true).size(), 2);
    }

    void accessTokensExpireByTheClock()
    {
        service_->setAccessTokenTtl(60s);
        const Answer session = signIn();
        const QString access = session.data().value("accessToken").toString();
        // With a lifetime of 60 s the token is good at 59 s and refused at 60 s, so the second
        // named by exp is already too late.
        clock_->advance(59s);
        QCOMPARE(me(access).status, 200);
        clock_->advance(1s);
        const Answer expired = me(access);
        QCOMPARE(expired.status, 401);
        QCOMPARE(expired.errorCode(), QStringLiteral("UNAUTHORIZED"));

        // A refresh gives a token that counts from now.
        const Answer renewed = refresh(session.data().value("refreshToken").toString());
        const QString fresh = renewed.data().value("accessToken").toString();
        // The renewed token ends 60 s after the refresh, which is 120 s after the sign-in.
        QCOMPARE(tokenPart(fresh, 1).value("exp").toInteger(), clock_->nowUtc().toSecsSinceEpoch() + 60);
        QCOMPARE(me(fresh).status, 200);

        // Expired on demand; the refresh token stays good.
        service_->expireAccessTokens();
        // No time has passed since this token was accepted, so the refusal comes from
        // expireAccessTokens() alone.
        QCOMPARE(me(fresh).errorCode(), QStringLiteral("UNAUTHORIZED"));
        QCOMPARE(refresh(renewed.data().value("refreshToken").toString()).status, 200);
    }

    void protectedRoutesRefuseBadBearers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("none") << "none";
        QTest::newRow("not a token") << "garbage";
        QTest::newRow("payload altered") << "altered";
        QTest::newRow("signed but never issued") << "unissued";
        QTest::newRow("signed by another service") << "foreign";
    }

    void protectedRoutesRefuseBadBearers()
    {
        QFETCH(QString, kind);
        const QString access = signIn().data().value("accessToken").toString();
        // For the kind "none" no branch applies and the bearer stays empty, which makes call()
        // leave out the header.
        QString bearer;
        if (kind == "garbage") {
            bearer = "abc.def";
        } else if (kind == "altered") {
            QStringList parts = access.split(QLatin1Char('.'));
            QJsonObject payload = tokenPart(access, 1);
            // Changes the user but keeps the old signature, which no longer fits the payload.
            payload.insert("sub", "user-999");
            // Encoded without padding, as a token part should be, so that the signature and not
            // the format is what fails.
            parts[1] = QString::fromLatin1(QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(
                QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
            bearer = parts.join(QLatin1Char('.'));
        } else if (kind == "unissued") {
            QJsonObject payload = tokenPart(access, 1);
            // The service signs this payload itself, so the signature is good. What gives it away
            // is an id that was never handed out.
            payload.insert("jti", "made-up");
            bearer = service_->signToken(payload);
        } else if (kind == "foreign") {
            // Only needed for signing, so it is not made to listen. The payload is taken over
            // unchanged, which leaves the signature as the only difference.
            FakeProviderService other(clock_.get());
            bearer = other.signToken(tokenPart(access, 1));
        }
        const Answer answer = me(bearer);
        QCOMPARE(answer.status, 401);
        QCOMPARE(answer.errorCode(), QStringLiteral("UNAUTHORIZED"));
        // A refused bearer must not harm the real session.
        QCOMPARE(me(access).status, 200);
    }

    void passwordReset()
    {
        // An unknown address is answered with 200 like a known one, but no token is created for
        // it.
        QCOMPARE(call("POST", "/auth/forgot-password", {{"email", "nobody@halvora.example"}}).status, 200);
        QVERIFY(service_->lastResetToken("nobody@halvora.example").isEmpty());
        const Answer sent = call("POST", "/auth/forgot-password", {{"email", studentEmail}});
        QCOMPARE(sent.status, 200);
        const QString token = service_->lastResetToken(studentEmail);
        QVERIFY(!token.isEmpty());

        // A password that is refused does not use up the token: the same token succeeds in the
        // next request.
        const Answer weak = call("POST", "/auth/reset-password", {{"token", token}, {"newPassword", "short1A"}});
        QCOMPARE(weak.status, 400);
        QCOMPARE(weak.errorCode(), QStringLiteral("VALIDATION_ERROR"));

        const Answer reset = call("POST", "/auth/reset-password", {{"token", token}, {"newPassword", "Frisch2026Start"}});
        QCOMPARE(reset.status, 200);
        QCOMPARE(signIn(deviceA, studentPassword).errorCode(), QStringLiteral("INVALID_CREDENTIALS"));
        QCOMPARE(signIn(deviceA, "Frisch2026Start").status, 200);

        // The token worked once, so it is now refused although the new password is acceptable.
        const Answer again = call("POST", "/auth/reset-password", {{"token", token}, {"newPassword", "Nochmal2026X"}});
        QCOMPARE(again.status, 401);
        QCOMPARE(again.errorCode(), QStringLiteral("INVALID_RESET_TOKEN"));

        // Gets a token without a request, to test its age alone. An hour later it is refused with
        // the same code as a made-up one.
        const QString minted = service_->mintResetToken(studentEmail);
        clock_->advance(3600s);
        QCOMPARE(call("POST", "/auth/reset-password", {{"token", minted}, {"newPassword", "Spaeter2026X"}}).errorCode(),
                 QStringLiteral("INVALID_RESET_TOKEN"));
        QCOMPARE(call("POST", "/auth/reset-password", {{"token", "bogus"}, {"newPassword", "Spaeter2026X"}}).errorCode(),
                 QStringLiteral("INVALID_RESET_TOKEN"));
    }

    void changePassword()
    {
        // Set before the sign-in, because the user object in that answer is expected to show it.
        student_->mustChangePassword = true;
        const Answer session = signIn();
        QCOMPARE(session.data().value("user").toObject().value("mustChangePassword"), QJsonValue(true));
        const QString access = session.data().value("accessToken").toString();

        const Answer wrong = call("POST", "/auth/change-password",
                                  {{"currentPassword", "Lernen2025!"}, {"newPassword", "Neues2026Passwort"}}, access);
        QCOMPARE(wrong.status, 401);
        QCOMPARE(wrong.errorCode(), QStringLiteral("INVALID_CREDENTIALS"));
        const Answer weak = call("POST", "/auth/change-password",
                                 {{"currentPassword", studentPassword}, {"newPassword", "alllowercase1"}}, access);
        QCOMPARE(weak.errorCode(), QStringLiteral("VALIDATION_ERROR"));
        // Neither the wrong current password nor the weak new one may clear the flag.
        QVERIFY(student_->mustChangePassword);

        QCOMPARE(call("POST", "/auth/change-password",
                      {{"currentPassword", studentPassword}, {"newPassword", "Neues2026Passwort"}}, access)
                     .status,
                 200);
        QVERIFY(!student_->mustChangePassword);
        // A new sign-in is needed because the password change ended the earlier session.
        const Answer next = signIn(deviceA, "Neues2026Passwort");
        QCOMPARE(next.data().value("user").toObject().value("mustChangePassword"), QJsonValue(false));
    }

    void modulesAddRoutesPagesAndPermissionChecks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QJsonObject>("meta");
        // Builds the expected paging block. The page count is rounded up: 5 items at 2 per page
        // make 3 pages.
        auto meta = [](int total, int perPage, int page, int pages) {
            return QJsonObject{{"totalItems", total}, {"itemsPerPage", perPage}, {"currentPage", page}, {"totalPages", pages}};
        };
        QTest::newRow("defaults") << "" << QStringList{"1", "2", "3", "4", "5"} << meta(5, 20, 1, 1);
        QTest::newRow("middle page") << "?page=2&limit=2" << QStringList{"3", "4"} << meta(5, 2, 2, 3);
        QTest::newRow("last, short page") << "?page=3&limit=2" << QStringList{"5"} << meta(5, 2, 3, 3);
        // Not an error: the list is empty, and currentPage repeats the 4 that was asked for
        // although there are only 3 pages.
        QTest::newRow("past the end") << "?page=4&limit=2" << QStringList{} << meta(5, 2, 4, 3);
    }

    void modulesAddRoutesPagesAndPermissionChecks()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QFETCH(QJsonObject, meta);
        // The module must be added before the service's seedDemoData() runs, as that call is what
        // fills its list. Its routes can be added while the service is already listening.
        ThingsModule &module = service_->addModule<ThingsModule>();
        QCOMPARE(service_->module<ThingsModule>(), &module);
        service_->seedDemoData();
        const QString access = signIn().data().value("accessToken").toString();

        const Answer page = call("GET", "/things" + query, {}, access);
        QCOMPARE(page.status, 200);
        QStringList got;
        for (const auto &item : page.data().value("items").toArray()) {
            got.append(item.toObject().value("id").toString());
        }
        QCOMPARE(got, ids);
        QCOMPARE(page.data().value("meta").toObject(), meta);
    }

    void modulesRefuseWhatTheCallerMayNotDo()
    {
        service_->addModule<ThingsModule>();
        service_->seedDemoData();
        QCOMPARE(call("GET", "/things").errorCode(), QStringLiteral("UNAUTHORIZED"));
        // A page size of zero is refused rather than replaced by the default.
        QCOMPARE(call("GET", "/things?limit=0", {}, signIn().data().value("accessToken").toString()).errorCode(),
                 QStringLiteral("VALIDATION_ERROR"));

        const QString access = signIn().data().value("accessToken").toString();
        const Answer refused = call("GET", "/things/2", {}, access);
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.errorCode(), QStringLiteral("FORBIDDEN"));
        QCOMPARE(refused.details().value("requiredPermission").toString(), QStringLiteral("things.read"));

        // The same token is used again below, so permissions are read from the user record at each
        // request and not fixed at sign-in.
        student_->permissions.append("things.read");
        const Answer allowed = call("GET", "/things/2", {}, access);
        QCOMPARE(allowed.status, 200);
        QCOMPARE(allowed.data().value("viewer").toString(), student_->id);
        // The handler answers this one, as the route exists but the id does not. The request after
        // it matches no route, yet gets the same code.
        QCOMPARE(call("GET", "/things/9", {}, access).errorCode(), QStringLiteral("NOT_FOUND"));
        QCOMPARE(call("GET", "/no-such-route", {}, access).errorCode(), QStringLiteral("NOT_FOUND"));
    }

    void scriptedAnswersOverrideTheRealOnes()
    {
        const QString refreshToken = signIn().data().value("refreshToken").toString();
        // The scripted answer serves one request: the first refresh gets the 503, the second
        // reaches the real route.
        service_->script("POST", "/auth/refresh",
                         FakeProviderService::failure(503, "INTERNAL_SERVER_ERROR", "Down for maintenance."));
        const Answer down = refresh(refreshToken);
        QCOMPARE(down.status, 503);
        QCOMPARE(down.errorCode(), QStringLiteral("INTERNAL_SERVER_ERROR"));
        // The scripted answer did not touch the session: the token is still good.
        QVERIFY(service_->isRefreshTokenLive(refreshToken));
        QCOMPARE(refresh(refreshToken).status, 200);
        // Requests that got a scripted answer are recorded too, so the 503 and the 200 make 2.
        QCOMPARE(service_->count("POST", "/auth/refresh"), 2);
        QCOMPARE(service_->requests("POST", "/auth/refresh").first().jsonObject().value("refreshToken").toString(),
                 refreshToken);
    }
};

QTEST_GUILESS_MAIN(FakeProviderServiceTest)
#include "tst_fake_provider_service.moc"
