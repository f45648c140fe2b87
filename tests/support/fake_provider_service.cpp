/*
 * Runs a provider API in memory behind a local HTTP server, with accounts, devices, sign-ins and
 * tokens held in one State object. Signing in checks the account and device, then starts a session
 * that yields a signed access token and a refresh token. Protected routes pass through
 * authenticate(), which traces the access token back to its session, user and device before the
 * handler runs. Revoking or disabling only sets flags on those records, and the checks read them
 * at the next request. Time comes from the clock given to the server, so expiry and lockouts
 * follow that clock.
 */
#include "support/fake_provider_service.h"

#include "core/async/clock.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cmath>
#include <map>

namespace vardek::test {

namespace {

QByteArray base64Url(const QByteArray &bytes)
{
    // Tokens use the URL-safe alphabet without padding, as JSON Web Tokens require.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString randomToken(int bytes = 32)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // The buffer is filled in 32-bit words, so the byte count must be a multiple of 4. The callers
    // ask for 16, 24 or 32 bytes, which become 22, 32 or 43 characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(base64Url(raw));
}

QString isoUtc(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

QString normalisedEmail(const QString &email)
{
    // Rate limits and reset tokens are stored under this form, so case and surrounding spaces make
    // no difference. A lookup with the raw address could miss its entry.
    return email.trimmed().toLower();
}

// The service's password rule: 8 to 128 characters with an upper-case letter, a lower-case letter
// and a digit.
bool isStrongPassword(const QString &password)
{
    // The ranges are ASCII only: an accented capital does not count as the upper-case letter.
    static const QRegularExpression upper(QStringLiteral("[A-Z]"));
    static const QRegularExpression lower(QStringLiteral("[a-z]"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return password.size() >= 8 && password.size() <= 128 && password.contains(upper) && password.contains(lower)
        && password.contains(digit);
}

FakeResponse weakPassword()
{
    // Shared by the reset and the change of a password, which both name the new password
    // "newPassword" in the request.
    return FakeProviderService::validationError(
        QStringLiteral("Password must be 8 to 128 characters with an uppercase letter, a lowercase letter and a number."),
        QJsonObject{{"field", "newPassword"}});
}

} // namespace

// --- Records

bool FakeUser::isAdministrator() const
{
    // Either the role or the one permission is enough. The answer decides the role that
    // chatSession() reports.
    return roles.contains(QStringLiteral("Administrator")) || hasPermission(QStringLiteral("users.delete"));
}

QJsonObject FakeUser::toJson() const
{
    // The password and the disabled flag are left out, since this object is sent to clients.
    return QJsonObject{
        {"id", id},
        {"email", email},
        {"firstName", firstName},
        {"lastName", lastName},
        {"mustChangePassword", mustChangePassword},
        {"maxDevices", maxDevices},
        {"roles", QJsonArray::fromStringList(roles)},
        {"permissions", QJsonArray::fromStringList(permissions)},
    };
}

QJsonObject FakeDevice::toJson(bool isCurrent) const
{
    // An unnamed device is sent as null, not as an empty string. Whether it is the current one
    // depends on who asks, so the caller supplies that.
    return QJsonObject{
        {"id", id},
        {"platform", platform},
        {"deviceName", deviceName.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(deviceName)},
        {"registeredAt", isoUtc(registeredAt)},
        {"lastSeenAt", isoUtc(lastSeenAt)},
        {"isCurrent", isCurrent},
    };
}

// --- State

struct FakeProviderService::State {
    // One sign-in: a family of refresh tokens, of which only the newest may be used.
    struct Session {
        // The revoked flag is only ever set, never cleared, and sessions are not erased. A token's
        // session id can therefore be looked up with at() for as long as the service lives.
        QString userId;
        QString deviceId;
        bool revoked = false;
    };
    struct RefreshToken {
        // A used token stays in the table, because refresh() must be able to tell a token that
        // comes back from one it never issued.
        QString sessionId;
        bool used = false;
    };
    struct AccessToken {
        // The flag lets a test end a token early, whatever expiry time is signed into it.
        QString sessionId;
        bool expired = false;
    };
    struct Attempts {
        // Failures count towards the next lock and go back to zero when the lock is set.
        int failures = 0;
        QDateTime lockedUntil;
    };
    struct ResetToken {
        QString userId;
        QDateTime expiresAt;
        bool used = false;
    };

    // Each user is held by pointer so that its address survives growth of the vector. The index
    // below and the references handed to tests depend on that.
    std::vector<std::unique_ptr<FakeUser>> users;
    // The users by the id they were added with (a bench reads tens of thousands of them by id).
    QHash<QString, FakeUser *> usersById;
    // Held by pointer for the same reason: registrations are passed on by reference while others
    // may be added.
    std::vector<std::unique_ptr<FakeDevice>> devices;
    // A std::map keeps references to its sessions valid while new ones are inserted; refresh()
    // holds such a reference.
    std::map<QString, Session> sessions;
    QHash<QString, RefreshToken> refreshTokens;
    QHash<QString, AccessToken> accessTokens; // by the token's "jti"
    int nextUser = 1;
    int nextDevice = 1;
    int nextSession = 1;

    // Made anew for each service object, so a token signed by another instance fails the signature
    // check.
    QByteArray signingKey;
    std::chrono::seconds accessTtl{15 * 60};

    // By default the fifth wrong password in a row locks the address for 60 seconds.
    int failureLimit = 5;
    std::chrono::seconds lockout{60};
    QHash<QString, Attempts> attempts; // by normalised e-mail address
    // An invalid date means that no limit is in force.
    QDateTime forcedLimitForAll;
    QHash<QString, QDateTime> forcedLimit; // by normalised e-mail address

    QHash<QString, ResetToken> resetTokens;
    // Stands for the message a user would get: a test reads the token here after asking for a
    // reset.
    QHash<QString, QString> lastResetToken; // by normalised e-mail address
};

// --- FakeProviderService

FakeProviderService::FakeProviderService(Clock *clock, QObject *parent)
    : QObject(parent), server_(clock), state_(std::make_unique<State>())
{
    state_->signingKey = randomToken(32).toLatin1();
    server_.setFallback([](const RecordedRequest &request) {
        // The slash is required after the prefix, so a path that merely begins with the same
        // letters gets the plain-text answer. Unknown paths inside the API get the JSON error
        // shape that clients parse.
        if (request.path == apiPrefix || request.path.startsWith(apiPrefix + QLatin1Char('/'))) {
            return failure(404, QStringLiteral("NOT_FOUND"),
                           QStringLiteral("Cannot %1 %2").arg(QString::fromLatin1(request.method), request.path));
        }
        return FakeResponse::text(404, "Not found\n");
    });
    installAuthRoutes();
}

FakeProviderService::~FakeProviderService() = default;

bool FakeProviderService::listen(quint16 port)
{
    return server_.listen(port);
}

QUrl FakeProviderService::apiBaseUrl() const
{
    return QUrl(origin().toString() + apiPrefix);
}

// --- Answers

FakeResponse FakeProviderService::ok(const QJsonValue &data, int status)
{
    // Successful answers wrap their content in "data" beside "success". Errors have neither key
    // and are told apart by their status and "errorCode".
    return FakeResponse::json(status, QJsonObject{{"success", true}, {"data", data}});
}

FakeResponse FakeProviderService::failure(int status, const QString &errorCode, const QString &message,
                                          const QJsonValue &details)
{
    return FakeResponse::json(status, QJsonObject{{"errorCode", errorCode}, {"message", message}, {"details", details}});
}

FakeResponse FakeProviderService::unauthorized(const QString &message)
{
    return failure(401, QStringLiteral("UNAUTHORIZED"), message);
}

FakeResponse FakeProviderService::forbidden(const QString &permission)
{
    // Details name the missing permission, or are null when the caller gives none.
    return failure(403, QStringLiteral("FORBIDDEN"), QStringLiteral("You do not have permission to do this."),
                   permission.isEmpty() ? QJsonValue(QJsonValue::Null)
                                        : QJsonValue(QJsonObject{{"requiredPermission", permission}}));
}

FakeResponse FakeProviderService::notFound(const QString &message)
{
    return failure(404, QStringLiteral("NOT_FOUND"), message);
}

FakeResponse FakeProviderService::validationError(const QString &message, const QJsonValue &details)
{
    return failure(400, QStringLiteral("VALIDATION_ERROR"), message, details);
}

QJsonObject FakeProviderService::pageObject(const QJsonArray &items, int currentPage, int itemsPerPage, int totalItems)
{
    // Rounds up: 41 items at 20 per page give (41 + 19) / 20 = 3 pages, 40 give 2, and none give
    // 0. The test for a positive page size avoids a division by zero. The total is that of the
    // whole list, not of the items on this page.
    const int totalPages = itemsPerPage > 0 ? (totalItems + itemsPerPage - 1) / itemsPerPage : 0;
    return QJsonObject{
        {"items", items},
        {"meta",
         QJsonObject{
             {"totalItems", totalItems},
             {"itemsPerPage", itemsPerPage},
             {"currentPage", currentPage},
             {"totalPages", totalPages},
         }},
    };
}

FakeResponse FakeProviderService::paged(const QJsonArray &all, const RecordedRequest &request, int defaultLimit)
{
    // The lambda borrows the array, which is fine because the other overload reads its items
    // before it returns.
    return paged(all.size(), [&all](qint64 i) { return all.at(i); }, request, defaultLimit);
}

// Asks for items by index and only for those on the page, so a caller with a very long list need
// not build all of it as JSON.
FakeResponse FakeProviderService::paged(qint64 total, const std::function<QJsonValue(qint64)> &itemAt,
                                        const RecordedRequest &request, int defaultLimit)
{
    auto number = [&](const QString &key, int fallback) {
        // A missing parameter takes the default, while one that is not a number becomes 0 and is
        // then refused by the check below.
        if (!request.hasQuery(key)) {
            return fallback;
        }
        bool ok = false;
        const int value = request.queryValue(key).toInt(&ok);
        return ok ? value : 0;
    };
    const int page = number(QStringLiteral("page"), 1);
    const int limit = number(QStringLiteral("limit"), defaultLimit);
    if (page < 1 || limit < 1) {
        return validationError(QStringLiteral("page and limit must be positive whole numbers."));
    }
    QJsonArray items;
    // Computed in 64 bits, since a large page times a large limit can exceed an int. For page 3
    // with limit 20 it is 40, so of 45 items the page holds those at 40 to 44. A page past the end
    // is an ordinary answer with no items.
    const qint64 first = qint64(page - 1) * limit;
    for (qint64 i = first; i < total && i < first + limit; ++i) {
        items.append(itemAt(i));
    }
    return ok(pageObject(items, page, limit, static_cast<int>(total)));
}

// --- Routes

void FakeProviderService::route(const QByteArray &method, const QString &path, Handler handler)
{
    // Paths are given without the API prefix here and in the script and record methods; each adds
    // it, so the same path names the same route in all of them.
    server_.route(method, apiPrefix + path, std::move(handler));
}

void FakeProviderService::protectedRoute(const QByteArray &method, const QString &path, ProtectedHandler handler,
                                         const QStringList &requiredPermissions)
{
    // The check runs on each request, so a permission taken away by a test counts from the next
    // call. All listed permissions are needed, and the first one missing is named in the refusal.
    route(method, path, [this, handler = std::move(handler), requiredPermissions](const RecordedRequest &request) {
        FakeResponse refusal;
        auto context = authenticate(request, &refusal);
        if (!context) {
            return refusal;
        }
        for (const QString &permission : requiredPermissions) {
            if (!context->user.hasPermission(permission)) {
                return forbidden(permission);
            }
        }
        return handler(request, *context);
    });
}

std::optional<AuthContext> FakeProviderService::authenticate(const RecordedRequest &request, FakeResponse *refusal)
{
    // The refusal is optional, so a caller that only wants to know who is asking may pass null.
    auto refuse = [&](FakeResponse answer) -> std::optional<AuthContext> {
        if (refusal) {
            *refusal = std::move(answer);
        }
        return std::nullopt;
    };
    const QString token = request.bearerToken();
    if (token.isEmpty()) {
        return refuse(unauthorized());
    }
    const QList<QByteArray> parts = token.toLatin1().split('.');
    // The signature covers the first two parts exactly as they were sent, so it is checked on the
    // text before anything is decoded. A token changed in a single character of its payload stops
    // here.
    if (parts.size() != 3 || base64Url(signature(parts[0] + '.' + parts[1])) != parts[2]) {
        return refuse(unauthorized(QStringLiteral("Invalid access token.")));
    }
    const QJsonObject payload = tokenPayload(token);
    // A correct signature is not enough: the token must also be on record. One built with
    // signToken() alone is refused.
    const auto found = state_->accessTokens.constFind(payload.value("jti").toString());
    if (found == state_->accessTokens.cend()) {
        return refuse(unauthorized(QStringLiteral("Invalid access token.")));
    }
    const qint64 now = clock().nowUtc().toSecsSinceEpoch();
    // The expiry second itself is already too late. A token issued at second 1000 with the default
    // 900 seconds works up to 1899 and is refused from 1900.
    if (found->expired || now >= payload.value("exp").toInteger()) {
        return refuse(unauthorized(QStringLiteral("Access token expired.")));
    }
    const State::Session &session = state_->sessions.at(found->sessionId);
    FakeUser *owner = user(session.userId);
    FakeDevice *registration = device(session.deviceId);
    // The account and the device are looked at before the session, so that a client gets the
    // specific reason even when its session was ended as well.
    if (owner->disabled) {
        return refuse(failure(401, QStringLiteral("ACCOUNT_DISABLED"), QStringLiteral("Your account has been disabled.")));
    }
    if (registration->revoked) {
        return refuse(failure(401, QStringLiteral("DEVICE_REVOKED"),
                              QStringLiteral("This device was reset by an administrator. Please sign in again.")));
    }
    if (session.revoked) {
        return refuse(unauthorized(QStringLiteral("This session has ended.")));
    }
    // Only an accepted request counts as a sign of life from the device.
    registration->lastSeenAt = clock().nowUtc();
    return AuthContext{*owner, *registration, found->sessionId};
}

// --- Scripts and the request record

void FakeProviderService::script(const QByteArray &method, const QString &path, FakeResponse response, int times)
{
    server_.script(method, apiPrefix + path, std::move(response), times);
}

void FakeProviderService::scriptForever(const QByteArray &method, const QString &path, FakeResponse response)
{
    server_.scriptForever(method, apiPrefix + path, std::move(response));
}

int FakeProviderService::count(const QByteArray &method, const QString &path) const
{
    return server_.count(method, apiPrefix + path);
}

QList<RecordedRequest> FakeProviderService::requests(const QByteArray &method, const QString &path) const
{
    return server_.requests(method, apiPrefix + path);
}

std::optional<RecordedRequest> FakeProviderService::last(const QByteArray &method, const QString &path) const
{
    return server_.last(method, apiPrefix + path);
}

// --- Modules

FakeServiceModule &FakeProviderService::addModule(std::unique_ptr<FakeServiceModule> module)
{
    // The reference is taken before the move, which leaves the parameter empty.
    FakeServiceModule &added = *module;
    modules_.push_back(std::move(module));
    added.install(*this);
    return added;
}

void FakeProviderService::seedDemoData()
{
    // Modules seed in the order they were added, so one may build on the data of those before it.
    for (const auto &m : modules_) {
        m->seedDemoData(*this);
    }
}

// --- Users and devices

FakeUser &FakeProviderService::addUser(FakeUser newUser)
{
    // Two accounts with one address would make sign-in ambiguous. Addresses are compared in
    // normalised form, and the assertion is active only in builds that keep Qt's assertions.
    Q_ASSERT_X(!userByEmail(newUser.email), "FakeProviderService::addUser", "e-mail address already taken");
    // Only an empty id is filled in, with "user-1" for the first; an id chosen by the test is kept
    // and does not advance the counter.
    if (newUser.id.isEmpty()) {
        newUser.id = QStringLiteral("user-%1").arg(state_->nextUser++);
    }
    state_->users.push_back(std::make_unique<FakeUser>(std::move(newUser)));
    FakeUser &added = *state_->users.back();
    state_->usersById.insert(added.id, &added);
    return added;
}

FakeUser *FakeProviderService::user(const QString &id)
{
    // The index keeps the id from the time of adding, so the user's present id is compared as
    // well. Otherwise an id that a test has since changed would still find its old owner.
    if (FakeUser *known = state_->usersById.value(id); known && known->id == id) {
        return known;
    }
    // An id a test changed after adding the user.
    for (const auto &u : state_->users) {
        if (u->id == id) {
            return u.get();
        }
    }
    return nullptr;
}

FakeUser *FakeProviderService::userByEmail(const QString &email)
{
    // Reads the addresses as they are now, so a change made by a test takes effect without any
    // index to update.
    const QString wanted = normalisedEmail(email);
    for (const auto &u : state_->users) {
        if (normalisedEmail(u->email) == wanted) {
            return u.get();
        }
    }
    return nullptr;
}

QList<const FakeUser *> FakeProviderService::users() const
{
    QList<const FakeUser *> result;
    for (const auto &u : state_->users) {
        result.append(u.get());
    }
    return result;
}

QList<FakeDevice> FakeProviderService::devices(const QString &userId, bool includeRevoked) const
{
    // The result holds copies: changing one does not change the service. To alter a registration,
    // get it through device().
    QList<FakeDevice> result;
    for (const auto &d : state_->devices) {
        if (d->userId == userId && (includeRevoked || !d->revoked)) {
            result.append(*d);
        }
    }
    return result;
}

FakeDevice *FakeProviderService::device(const QString &deviceId)
{
    // Finds revoked devices too, because authenticate() and refresh() need the record in order to
    // answer DEVICE_REVOKED.
    for (const auto &d : state_->devices) {
        if (d->id == deviceId) {
            return d.get();
        }
    }
    return nullptr;
}

// --- Tokens

QString FakeProviderService::signToken(const QJsonObject &payload) const
{
    // Three parts joined by dots: header, payload and the HMAC-SHA256 signature of the first two.
    // The payload is signed as given, so the caller is responsible for its claims.
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray body = base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    const QByteArray signingInput = header + '.' + body;
    return QString::fromLatin1(signingInput + '.' + base64Url(signature(signingInput)));
}

QByteArray FakeProviderService::signature(const QByteArray &signingInput) const
{
    // Returns the raw bytes; callers encode them before putting them into a token or comparing
    // them with one.
    return QMessageAuthenticationCode::hash(signingInput, state_->signingKey, QCryptographicHash::Sha256);
}

// Only decodes and does not check the signature, which authenticate() does beforehand. Anything
// malformed gives an empty object, whose missing claims then read as empty or zero.
QJsonObject FakeProviderService::tokenPayload(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return {};
    }
    // Strict decoding: without the abort flag Qt would skip invalid characters and decode what
    // remains.
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::Base64UrlEncoding
                                                                                  | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return {};
    }
    return QJsonDocument::fromJson(*decoded).object();
}

QString FakeProviderService::issueAccessToken(const QString &userId, const QString &sessionId)
{
    const QString jti = randomToken(16);
    const qint64 now = clock().nowUtc().toSecsSinceEpoch();
    // The token is recorded by its "jti", the claim by which authenticate() finds it again.
    state_->accessTokens.insert(jti, State::AccessToken{sessionId});
    return signToken(QJsonObject{
        {"sub", userId},
        {"sid", sessionId},
        {"jti", jti},
        {"iat", now},
        {"exp", now + state_->accessTtl.count()},
    });
}

QString FakeProviderService::issueRefreshToken(const QString &sessionId)
{
    const QString token = randomToken(32);
    // A refresh token is an opaque random string with no expiry of its own; it ends by being used
    // or with its session.
    state_->refreshTokens.insert(token, State::RefreshToken{sessionId});
    return token;
}

IssuedSession FakeProviderService::startSession(FakeUser &owner, FakeDevice &registration)
{
    // Each sign-in gets a new session, and earlier ones stay as they are, even on the same device.
    const QString sessionId = QStringLiteral("session-%1").arg(state_->nextSession++);
    state_->sessions.emplace(sessionId, State::Session{owner.id, registration.id});
    return IssuedSession{issueAccessToken(owner.id, sessionId), issueRefreshToken(sessionId), sessionId,
                         registration.id, registration.proof};
}

QJsonObject FakeProviderService::tokenAnswer(const QString &accessToken, const QString &refreshToken) const
{
    // The lifetime is the current setting, which is right because the answer is built straight
    // after the token is issued.
    return QJsonObject{
        {"accessToken", accessToken},
        {"refreshToken", refreshToken},
        {"accessTokenExpiresInSeconds", static_cast<qint64>(state_->accessTtl.count())},
    };
}

void FakeProviderService::revokeSessionsOf(const QString &userId)
{
    // Marking the sessions is enough: authenticate() refuses their access tokens and refresh()
    // their refresh tokens, so no token has to be touched.
    for (auto &[id, session] : state_->sessions) {
        if (session.userId == userId) {
            session.revoked = true;
        }
    }
}

bool FakeProviderService::isRefreshTokenLive(const QString &token) const
{
    const auto found = state_->refreshTokens.constFind(token);
    if (found == state_->refreshTokens.cend() || found->used) {
        return false;
    }
    // Only the token and its session are considered. A reset device or a disabled account does not
    // show here, though refresh() would refuse the token for either.
    const State::Session &session = state_->sessions.at(found->sessionId);
    return !session.revoked;
}

// --- Test-side controls

void FakeProviderService::setAccessTokenTtl(std::chrono::seconds ttl)
{
    // Applies to tokens issued from now on, since the expiry is signed into a token when it is
    // made.
    state_->accessTtl = ttl;
}

std::chrono::seconds FakeProviderService::accessTokenTtl() const
{
    return state_->accessTtl;
}

void FakeProviderService::expireAccessTokens()
{
    // Affects the tokens issued so far and leaves refresh tokens usable, so a test can make a
    // client refresh without moving the clock.
    for (auto &token : state_->accessTokens) {
        token.expired = true;
    }
}

void FakeProviderService::revokeDevice(const QString &deviceId)
{
    // The sessions are left unmarked; the token checks read this flag from the device. An unknown
    // id is ignored.
    if (FakeDevice *d = device(deviceId)) {
        d->revoked = true;
    }
}

void FakeProviderService::setAccountDisabled(const QString &userId, bool disabled)
{
    // Reversible: no session is ended, so tokens that are otherwise still good work again once the
    // account is enabled.
    if (FakeUser *u = user(userId)) {
        u->disabled = disabled;
    }
}

void FakeProviderService::setDeviceLimit(const QString &userId, int maxDevices)
{
    // Read when a new device signs in. Lowering it removes no registration and does not keep out
    // devices already registered.
    if (FakeUser *u = user(userId)) {
        u->maxDevices = maxDevices;
    }
}

void FakeProviderService::setLoginRateLimit(int failures, std::chrono::seconds lockout)
{
    // A lock already running keeps its end; the new values count from the next failure.
    state_->failureLimit = failures;
    state_->lockout = lockout;
}

void FakeProviderService::forceLoginRateLimit(std::chrono::seconds retryAfter, const QString &email)
{
    // Fixed as a point in time, so the limit runs out as the clock advances. A second call for the
    // same address, or for everyone, replaces the first.
    const QDateTime until = clock().nowUtc().addSecs(retryAfter.count());
    if (email.isEmpty()) {
        state_->forcedLimitForAll = until;
    } else {
        state_->forcedLimit.insert(normalisedEmail(email), until);
    }
}

void FakeProviderService::clearLoginRateLimits()
{
    state_->attempts.clear();
    state_->forcedLimit.clear();
    // Back to an invalid date, which login() skips. The configured failure limit and lockout are
    // kept.
    state_->forcedLimitForAll = QDateTime();
}

QString FakeProviderService::mintResetToken(const QString &email)
{
    FakeUser *owner = userByEmail(email);
    if (!owner) {
        return {};
    }
    const QString token = randomToken(24);
    // Good for one hour and one use. Minting another token leaves earlier ones valid; only the
    // record of the latest is replaced.
    state_->resetTokens.insert(token, State::ResetToken{owner->id, clock().nowUtc().addSecs(3600)});
    state_->lastResetToken.insert(normalisedEmail(email), token);
    return token;
}

QString FakeProviderService::lastResetToken(const QString &email) const
{
    return state_->lastResetToken.value(normalisedEmail(email));
}

IssuedSession FakeProviderService::issueSession(const QString &userId, const QString &deviceIdentifier)
{
    // A shortcut for tests that need a signed-in client: password, rate limits and device limit
    // are not consulted. An unknown user gives an empty result.
    FakeUser *owner = user(userId);
    if (!owner) {
        return {};
    }
    FakeDevice *registration = nullptr;
    for (const auto &d : state_->devices) {
        if (d->userId == userId && d->deviceIdentifier == deviceIdentifier && !d->revoked) {
            registration = d.get();
        }
    }
    // A revoked registration was passed over above, so the same identifier gets a new device with
    // a new proof.
    if (!registration) {
        const QDateTime now = clock().nowUtc();
        state_->devices.push_back(std::make_unique<FakeDevice>(
            FakeDevice{QStringLiteral("device-%1").arg(state_->nextDevice++), userId, deviceIdentifier, QString(),
                       QStringLiteral("DESKTOP"), randomToken(24), now, now}));
        registration = state_->devices.back().get();
    }
    return startSession(*owner, *registration);
}

// --- The "/auth" family

void FakeProviderService::installAuthRoutes()
{
    // These four are open because their callers have no valid access token yet or any more; each
    // checks what is in the request body instead. The rest go through authenticate() first.
    route("POST", QStringLiteral("/auth/login"), [this](const RecordedRequest &r) { return login(r); });
    route("POST", QStringLiteral("/auth/refresh"), [this](const RecordedRequest &r) { return refresh(r); });
    route("POST", QStringLiteral("/auth/forgot-password"), [this](const RecordedRequest &r) { return forgotPassword(r); });
    route("POST", QStringLiteral("/auth/reset-password"), [this](const RecordedRequest &r) { return resetPassword(r); });
    protectedRoute("GET", QStringLiteral("/auth/me"),
                   [](const RecordedRequest &, AuthContext &context) { return ok(context.user.toJson()); });
    protectedRoute("POST", QStringLiteral("/auth/logout"),
                   [this](const RecordedRequest &r, AuthContext &context) { return logout(r, context); });
    protectedRoute("POST", QStringLiteral("/auth/change-password"),
                   [this](const RecordedRequest &r, AuthContext &context) { return changePassword(r, context); });
    protectedRoute("POST", QStringLiteral("/auth/murvex-session"),
                   [this](const RecordedRequest &r, AuthContext &context) { return chatSession(r, context); });
}

FakeResponse FakeProviderService::login(const RecordedRequest &request)
{
    const QJsonObject body = request.jsonObject();
    // A missing key or a value of another type is refused here, before it can count as a failed
    // attempt.
    if (!body.value("email").isString() || !body.value("password").isString()) {
        return validationError(QStringLiteral("Email and password are required."));
    }
    const QString email = body.value("email").toString();
    const QString key = normalisedEmail(email);
    const QDateTime now = clock().nowUtc();

    // Rate limit: forced for everyone or one address, or after repeated failures.
    QDateTime limitedUntil;
    // Up to three limits can apply, and the one that ends last wins. An address without an entry
    // yields an invalid date, which is skipped.
    for (const QDateTime &until : {state_->forcedLimitForAll, state_->forcedLimit.value(key),
                                   state_->attempts.value(key).lockedUntil}) {
        if (until.isValid() && until > now && (!limitedUntil.isValid() || until > limitedUntil)) {
            limitedUntil = until;
        }
    }
    if (limitedUntil.isValid()) {
        // Rounded up so that a client waiting that long is not too early: 1500 ms left gives 2
        // seconds. The lower bound keeps the answer from being zero.
        const qint64 seconds = std::max<qint64>(1, std::ceil(now.msecsTo(limitedUntil) / 1000.0));
        return failure(429, QStringLiteral("LOGIN_RATE_LIMITED"),
                       QStringLiteral("Too many sign-in attempts. Try again in %1 seconds.").arg(seconds),
                       QJsonObject{{"retryAfterSeconds", seconds}})
            .withHeader("Retry-After", QByteArray::number(seconds));
    }

    FakeUser *owner = userByEmail(email);
    // An unknown address is answered and counted like a wrong password, so the reply does not tell
    // whether the account exists.
    if (!owner || owner->password != body.value("password").toString()) {
        State::Attempts &attempts = state_->attempts[key];
        // A lock that has run out is dropped, so counting starts afresh.
        if (attempts.lockedUntil.isValid() && attempts.lockedUntil <= now) {
            attempts = State::Attempts{};
        }
        // The attempt that reaches the limit is still answered with 401. With a limit of 5, the
        // fifth failure sets the lock and the sixth attempt gets 429.
        if (++attempts.failures >= state_->failureLimit) {
            attempts.failures = 0;
            attempts.lockedUntil = now.addSecs(state_->lockout.count());
        }
        return failure(401, QStringLiteral("INVALID_CREDENTIALS"), QStringLiteral("Invalid email or password."));
    }
    // The right password clears the count, even if a later check refuses the sign-in.
    state_->attempts.remove(key);

    // Comes after the password check, so only someone who knows the password learns that the
    // account is disabled.
    if (owner->disabled) {
        return failure(403, QStringLiteral("ACCOUNT_DISABLED"), QStringLiteral("Your account has been disabled."));
    }

    // A missing "device" reads as an empty object and ends in the refusal below.
    const QJsonObject deviceJson = body.value("device").toObject();
    const QString identifier = deviceJson.value("deviceIdentifier").toString().trimmed();
    if (identifier.isEmpty()) {
        return validationError(QStringLiteral("A device identifier is required."),
                               QJsonObject{{"field", "device.deviceIdentifier"}});
    }
    const QString proof = deviceJson.value("deviceProof").toString();
    const QString name = deviceJson.value("deviceName").toString();
    const QString platform = deviceJson.value("platform").toString(QStringLiteral("DESKTOP"));

    FakeDevice *registration = nullptr;
    int active = 0;
    for (const auto &d : state_->devices) {
        // Revoked devices do not count towards the limit and are not matched, so a reset device
        // registers again as a new one.
        if (d->userId == owner->id && !d->revoked) {
            ++active;
            if (d->deviceIdentifier == identifier) {
                registration = d.get();
            }
        }
    }
    if (registration) {
        // A proof is compared only when one is sent.
        if (!proof.isEmpty() && proof != registration->proof) {
            return failure(403, QStringLiteral("DEVICE_PROOF_INVALID"),
                           QStringLiteral("This device's registration could not be confirmed."));
        }
        // A sign-in without a name keeps the stored one, while the platform is overwritten each
        // time.
        if (!name.isEmpty()) {
            registration->deviceName = name;
        }
        registration->platform = platform;
        registration->lastSeenAt = now;
    } else {
        // Only a new device is held to the limit: with 2 allowed and 2 active, a third is refused
        // while the two known ones can still sign in.
        if (active >= owner->maxDevices) {
            return failure(403, QStringLiteral("DEVICE_LIMIT_EXCEEDED"),
                           QStringLiteral("You have reached the maximum number of devices for this account."),
                           QJsonObject{{"maxDevices", owner->maxDevices}, {"activeDevices", active}});
        }
        state_->devices.push_back(std::make_unique<FakeDevice>(
            FakeDevice{QStringLiteral("device-%1").arg(state_->nextDevice++), owner->id, identifier, name, platform,
                       randomToken(24), now, now}));
        registration = state_->devices.back().get();
    }

    // Nothing is issued until the checks have passed, so a refused sign-in leaves no session
    // behind.
    const IssuedSession session = startSession(*owner, *registration);
    QJsonObject data = tokenAnswer(session.accessToken, session.refreshToken);
    data.insert("user", owner->toJson());
    data.insert("deviceProof", session.deviceProof);
    return ok(data);
}

FakeResponse FakeProviderService::refresh(const RecordedRequest &request)
{
    const QString token = request.jsonObject().value("refreshToken").toString();
    if (token.isEmpty()) {
        return validationError(QStringLiteral("A refresh token is required."));
    }
    const auto found = state_->refreshTokens.find(token);
    if (found == state_->refreshTokens.end()) {
        return failure(401, QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("Invalid refresh token."));
    }
    // Safe to hold across the inserts below, because sessions live in a std::map.
    State::Session &session = state_->sessions.at(found->sessionId);
    if (found->used) {
        // A token that was already exchanged is back: someone holds a copy. End the whole sign-in.
        session.revoked = true;
        return failure(401, QStringLiteral("REFRESH_TOKEN_REUSED"),
                       QStringLiteral("This sign-in was used from somewhere else and has been ended."));
    }
    // As in authenticate(), device and account come before the session flag, to give the more
    // specific reason.
    if (device(session.deviceId)->revoked) {
        return failure(401, QStringLiteral("DEVICE_REVOKED"),
                       QStringLiteral("This device was reset by an administrator. Please sign in again."));
    }
    FakeUser *owner = user(session.userId);
    if (owner->disabled) {
        return failure(403, QStringLiteral("ACCOUNT_DISABLED"), QStringLiteral("Your account has been disabled."));
    }
    if (session.revoked) {
        return failure(401, QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("Invalid refresh token."));
    }
    // Marked only once nothing can refuse the exchange. A client turned away because its account
    // is disabled can use the same token after the account is enabled.
    found->used = true;
    // Copied because issuing the new refresh token inserts into the same hash, which may move its
    // entries and leave the iterator invalid.
    const QString sessionId = found->sessionId;
    device(session.deviceId)->lastSeenAt = clock().nowUtc();
    QJsonObject data = tokenAnswer(issueAccessToken(owner->id, sessionId), issueRefreshToken(sessionId));
    data.insert("user", owner->toJson());
    return ok(data);
}

FakeResponse FakeProviderService::logout(const RecordedRequest &request, AuthContext &context)
{
    // The session to end is the one of the refresh token in the body, and only if it belongs to
    // the caller. A missing or unknown token still gets a successful answer, so signing out twice
    // does no harm.
    const auto found = state_->refreshTokens.constFind(request.jsonObject().value("refreshToken").toString());
    if (found != state_->refreshTokens.cend()) {
        State::Session &session = state_->sessions.at(found->sessionId);
        if (session.userId == context.user.id) {
            session.revoked = true;
        }
    }
    return ok();
}

FakeResponse FakeProviderService::forgotPassword(const RecordedRequest &request)
{
    const QString email = request.jsonObject().value("email").toString().trimmed();
    if (!email.contains(QLatin1Char('@'))) {
        return validationError(QStringLiteral("Enter a valid email address."), QJsonObject{{"field", "email"}});
    }
    // A token is made only for an existing, enabled account, but the answer is the same in every
    // case and does not reveal which addresses are registered.
    if (FakeUser *owner = userByEmail(email); owner && !owner->disabled) {
        mintResetToken(email);
    }
    return ok(QJsonObject{
        {"message", QStringLiteral("If an account exists for that email, a password reset link has been sent.")}});
}

FakeResponse FakeProviderService::resetPassword(const RecordedRequest &request)
{
    const QJsonObject body = request.jsonObject();
    if (!body.value("token").isString() || !body.value("newPassword").isString()) {
        return validationError(QStringLiteral("A reset token and a new password are required."));
    }
    const auto found = state_->resetTokens.find(body.value("token").toString());
    // Unknown, used and expired tokens get one and the same answer. The token is already expired
    // at the exact second it runs out.
    if (found == state_->resetTokens.end() || found->used || found->expiresAt <= clock().nowUtc()) {
        return failure(401, QStringLiteral("INVALID_RESET_TOKEN"),
                       QStringLiteral("This reset link is invalid or has expired."));
    }
    const QString newPassword = body.value("newPassword").toString();
    // Checked before the token is marked as used, so after a weak password the user can try again
    // with the same link.
    if (!isStrongPassword(newPassword)) {
        return weakPassword();
    }
    found->used = true;
    FakeUser *owner = user(found->userId);
    owner->password = newPassword;
    owner->mustChangePassword = false;
    // Every device has to sign in again with the new password; the answer carries no tokens.
    revokeSessionsOf(owner->id);
    return ok(QJsonObject{{"message", QStringLiteral("Your password has been reset.")}});
}

FakeResponse FakeProviderService::changePassword(const RecordedRequest &request, AuthContext &context)
{
    const QJsonObject body = request.jsonObject();
    if (!body.value("currentPassword").isString() || !body.value("newPassword").isString()) {
        return validationError(QStringLiteral("The current and the new password are required."));
    }
    // A valid access token alone does not allow the change; the current password is asked for as
    // well.
    if (body.value("currentPassword").toString() != context.user.password) {
        return failure(401, QStringLiteral("INVALID_CREDENTIALS"), QStringLiteral("Current password is incorrect."));
    }
    const QString newPassword = body.value("newPassword").toString();
    if (!isStrongPassword(newPassword)) {
        return weakPassword();
    }
    context.user.password = newPassword;
    context.user.mustChangePassword = false;
    // Every sign-in of the account ends, this one included.
    revokeSessionsOf(context.user.id);
    return ok(QJsonObject{{"message", QStringLiteral("Your password has been changed.")}});
}

FakeResponse FakeProviderService::chatSession(const RecordedRequest &, AuthContext &context)
{
    // A test can supply its own issuer, whose result then replaces the whole default answer.
    if (chatSessionIssuer_) {
        return ok(chatSessionIssuer_(context.user));
    }
    const QDateTime expiresAt = clock().nowUtc().addSecs(3600);
    // The default tokens are random text that this service does not record, so they cannot be used
    // on its own protected routes.
    return ok(QJsonObject{
        {"accessToken", QStringLiteral("murvex-") + randomToken(24)},
        {"refreshToken", QStringLiteral("murvex-refresh-") + randomToken(24)},
        {"role", context.user.isAdministrator() ? QStringLiteral("admin") : QStringLiteral("member")},
        {"organizationId", QStringLiteral("org-halvora")},
        {"userId", QStringLiteral("murvex-") + context.user.id},
        {"expiresAt", isoUtc(expiresAt)},
    });
}

} // namespace vardek::test
