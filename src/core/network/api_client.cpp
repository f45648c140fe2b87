/*
 * Carries each verb call as a Request value through send(), which builds the HTTP message, waits
 * for the main transport and turns the outcome into a JSON value or an exception. GETs first pass
 * a table of running requests, so equal ones share a future. A refreshable 401 leads to one shared
 * refresh on a second transport, after which send() runs once more. The session generation ties
 * running refreshes and merge keys to one session; a refresh that finds it changed stores and
 * reports nothing further. Coroutines that use members after a wait first test a weak pointer to
 * alive_, since the client may be gone.
 */
#include "core/network/api_client.h"

#include "core/config/build_config.h"
#include "core/network/server_clock.h"
#include "core/network/service_answer.h"
#include "core/storage/secure_storage.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>

namespace vardek {

using namespace service_answer;

// Debug lines are off by default at this level, so the line per request shows only when the
// category is turned up; warnings and the end of a session always pass the default.
Q_LOGGING_CATEGORY(lcApiClient, "vardek.network.api", QtInfoMsg)

namespace {

// With 30 s and a strict comparison, at 12:00:00 a token that expires at 12:00:29 counts as
// expiring soon and one that expires at 12:00:30 does not.
constexpr auto kExpiryMargin = std::chrono::seconds(30);

// An empty string is not null here: it is sent as "key=", while a null value drops the key from
// the address.
bool isNullQueryValue(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

// Gives the same text to the merge key and to the address. Dates are turned to UTC first, so 12:00
// at +02:00 reads "...T10:00:00.000Z" and equal instants give equal text.
QString queryItemText(const QVariant &value)
{
    if (isNullQueryValue(value)) {
        return QStringLiteral("null");
    }
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime: return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    default: return value.toString();
    }
}

// Other container types are not recognised as lists and would go through queryItemText() as a
// single value.
bool isListQueryValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// The text form of a query value in the merge key; a list reads "[a, b]".
QString queryValueText(const QVariant &value)
{
    if (!isListQueryValue(value)) {
        return queryItemText(value);
    }
    QStringList items;
    for (const QVariant &item : value.toList()) {
        items << queryItemText(item);
    }
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString describe(const HttpOutcome &outcome)
{
    // A status wins over the noAnswer reason, which is read only when no status is set.
    if (outcome.status) {
        return QString::number(*outcome.status);
    }
    switch (outcome.noAnswer) {
    case HttpOutcome::NoAnswer::timedOut: return QStringLiteral("no answer (timed out)");
    case HttpOutcome::NoAnswer::noConnection: return QStringLiteral("no answer (no connection)");
    case HttpOutcome::NoAnswer::refusedRedirect: return QStringLiteral("no answer (redirect refused)");
    case HttpOutcome::NoAnswer::tooLarge: return QStringLiteral("answer too large, cut off");
    default: return QStringLiteral("no answer");
    }
}

// The client went away while waiting: the caller hears of a network failure.
ApiException clientGone()
{
    HttpOutcome outcome;
    outcome.noAnswer = HttpOutcome::NoAnswer::other;
    return toApiException(outcome);
}

} // namespace

// All that one send needs, held by value so that send() can run again from it after a refresh. A
// set multipartBuilder takes precedence over jsonBody. An unset jsonBody means no body and no
// Content-Type, while a set but empty one still sends the Content-Type header.
struct ApiClient::Request {
    QByteArray method;
    QString path;
    QUrl url;
    std::optional<QByteArray> jsonBody;
    MultipartBuilder multipartBuilder;
    bool skipAuth = false;
    bool skipRefreshRetry = false;
    bool retriedAfterRefresh = false;
};

ApiClient::ApiClient(std::shared_ptr<SecureStorage> storage, QObject *parent)
    : ApiClient(std::move(storage), Options{}, parent)
{
}

// The initialisers depend on the order in which the header declares the members: baseText_, clock_
// and both transports read options_, which must be filled before them. The clock is kept by
// reference and not owned, so a clock given in the options must outlive the client.
ApiClient::ApiClient(std::shared_ptr<SecureStorage> storage, Options options, QObject *parent)
    : QObject(parent),
      storage_(std::move(storage)),
      options_(std::move(options)),
      baseText_(options_.baseUrl.toString(QUrl::FullyEncoded)),
      clock_(options_.clock ? *options_.clock : Clock::system()),
      main_(std::make_unique<HttpTransport>(options_.timeouts, clock_, HttpRedirects::none, options_.maxAnswerBytes)),
      refresh_(std::make_unique<HttpTransport>(options_.timeouts, clock_, HttpRedirects::none, options_.maxAnswerBytes))
{
}

ApiClient::~ApiClient()
{
    // Expires the weak pointers held by waiting coroutines before the other members are destroyed,
    // so that one resumed from here on sees that the client is gone and leaves the members alone.
    alive_.reset();
}

QUrl ApiClient::defaultBaseUrl()
{
    return QUrl(QString::fromLatin1(config::kApiOrigin) + QString::fromLatin1(config::kApiBasePath));
}

QString ApiClient::getCoalesceKey(int generation, const QString &path, const QVariantMap &query, bool skipAuth)
{
    // For generation 2, path "/items", skipAuth and the query {b: true, a: null} the key is
    // "2|/items#skipAuth&a=null&b=true". The null stays in the key although urlFor() leaves it
    // out, so a GET with a null value and one without that key are not merged. The leading
    // generation keeps a new session from joining a GET of the old one.
    QString key = QString::number(generation) + QLatin1Char('|') + path;
    if (skipAuth) {
        key += QStringLiteral("#skipAuth");
    }
    // QVariantMap keeps its keys in ascending order of their UTF-16 code units.
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        key += QLatin1Char('&') + it.key() + QLatin1Char('=') + queryValueText(it.value());
    }
    return key;
}

QUrl ApiClient::urlFor(const QString &path, const QVariantMap &query) const
{
    // A list repeats its key: {ids: [3, 4], page: null} gives "ids=3&ids=4". An empty list adds
    // nothing, and a null inside a list is written as the text "null", because only whole values
    // are skipped.
    QByteArray pairs;
    auto add = [&pairs](const QString &key, const QVariant &value) {
        if (!pairs.isEmpty()) {
            pairs += '&';
        }
        // Key and value are encoded separately, before the separators are added, so that "a&b"
        // becomes "a%26b" and cannot split the pair.
        pairs += QUrl::toPercentEncoding(key);
        pairs += '=';
        pairs += QUrl::toPercentEncoding(queryItemText(value));
    };
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        if (isNullQueryValue(it.value())) {
            continue;
        }
        if (isListQueryValue(it.value())) {
            for (const QVariant &item : it.value().toList()) {
                add(it.key(), item);
            }
        } else {
            add(it.key(), it.value());
        }
    }
    // With nothing to add, a query or fragment that the path brings itself stays as it is.
    if (pairs.isEmpty()) {
        return QUrl(baseText_ + path);
    }
    // The query is percent-encoded already (nothing but unreserved characters, "%", "=" and "&"),
    // so it is read as it stands. A path that brings a query or fragment of its own has its query
    // replaced.
    if (!path.contains(QLatin1Char('?')) && !path.contains(QLatin1Char('#'))) {
        return QUrl(baseText_ + path + QLatin1Char('?') + QLatin1String(pairs));
    }
    QUrl url(baseText_ + path);
    url.setQuery(QString::fromLatin1(pairs), QUrl::StrictMode);
    return url;
}

// ---------------------------------------------------------------------------------------------
// Verbs

QCoro::Task<QJsonValue> ApiClient::get(QString path, QVariantMap queryParameters, bool skipAuth)
{
    const QString key = getCoalesceKey(generation_, path, queryParameters, skipAuth);
    if (auto it = inFlightGets_.constFind(key); it != inFlightGets_.cend()) {
        // A copy of the future, because runMergedGet() removes the table entry before it settles
        // the promise.
        const SharedFuture<QJsonValue> pending = *it;
        co_return co_await pending;
    }
    Request request;
    request.method = "GET";
    // The address is built before the path is moved into the request; the other verbs depend on
    // the same order.
    request.url = urlFor(path, queryParameters);
    request.path = std::move(path);
    request.skipAuth = skipAuth;

    SharedPromise<QJsonValue> promise;
    const SharedFuture<QJsonValue> pending = promise.future();
    // The entry must be in the table before runMergedGet() is called, as that coroutine starts at
    // once and may finish before it returns. Inserted afterwards, a finished entry would stay
    // behind and answer later GETs with an old value.
    inFlightGets_.insert(key, pending);
    runMergedGet(key, std::move(request), promise);
    co_return co_await pending;
}

// Runs the one request behind a merged GET. Its task is awaited by nobody, so every error is
// caught and handed on through the promise, where all waiting callers receive it.
QCoro::Task<> ApiClient::runMergedGet(QString key, Request request, SharedPromise<QJsonValue> promise)
{
    std::weak_ptr<bool> alive = alive_;
    std::optional<QJsonValue> value;
    std::exception_ptr error;
    try {
        value = co_await send(std::move(request));
    } catch (...) {
        error = std::current_exception();
    }
    // The entry goes before the promise is settled: a caller that wakes up and asks for the same
    // path again then starts a new request. The comparison leaves alone an entry that another
    // request has put under the same key.
    if (!alive.expired()) {
        if (auto it = inFlightGets_.find(key); it != inFlightGets_.end() && *it == promise.future()) {
            inFlightGets_.erase(it);
        }
    }
    // The promise is settled also when the client is gone, so that no caller waits forever.
    // Without an error the value is set, since send() either returns one or throws.
    if (error) {
        promise.trySetException(error);
    } else {
        promise.trySetValue(std::move(*value));
    }
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, std::optional<QJsonObject> data, bool skipAuth,
                                        bool skipRefreshRetry)
{
    Request request;
    request.method = "POST";
    request.url = urlFor(path, {});
    request.path = std::move(path);
    // A call without data still sets an empty body, so send() adds the Content-Type header; del()
    // differs in this.
    request.jsonBody = data ? QJsonDocument(*data).toJson(QJsonDocument::Compact) : QByteArray();
    request.skipAuth = skipAuth;
    request.skipRefreshRetry = skipRefreshRetry;
    return send(std::move(request));
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, json::OrderedJsonObject body, bool skipAuth,
                                        bool skipRefreshRetry)
{
    Request request;
    request.method = "POST";
    request.url = urlFor(path, {});
    request.path = std::move(path);
    // The text is made once here, so a re-send after a refresh repeats the same bytes, unlike a
    // multipart body.
    request.jsonBody = body.toJson();
    request.skipAuth = skipAuth;
    request.skipRefreshRetry = skipRefreshRetry;
    return send(std::move(request));
}

QCoro::Task<QJsonValue> ApiClient::patch(QString path, json::OrderedJsonObject body)
{
    Request request;
    request.method = "PATCH";
    request.url = urlFor(path, {});
    request.path = std::move(path);
    request.jsonBody = body.toJson();
    return send(std::move(request));
}

QCoro::Task<QJsonValue> ApiClient::put(QString path, json::OrderedJsonObject body)
{
    Request request;
    request.method = "PUT";
    request.url = urlFor(path, {});
    request.path = std::move(path);
    request.jsonBody = body.toJson();
    return send(std::move(request));
}

QCoro::Task<QJsonValue> ApiClient::put(QString path, QJsonObject body)
{
    Request request;
    request.method = "PUT";
    request.url = urlFor(path, {});
    request.path = std::move(path);
    // QJsonObject keeps its keys sorted, so they go out in that order and not in the order of
    // insertion.
    request.jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return send(std::move(request));
}

QCoro::Task<QJsonValue> ApiClient::patch(QString path, std::optional<QJsonObject> data)
{
    Request request;
    request.method = "PATCH";
    request.url = urlFor(path, {});
    request.path = std::move(path);
    request.jsonBody = data ? QJsonDocument(*data).toJson(QJsonDocument::Compact) : QByteArray();
    return send(std::move(request));
}

QCoro::Task<QJsonValue> ApiClient::del(QString path, std::optional<QJsonObject> data)
{
    Request request;
    request.method = "DELETE";
    request.url = urlFor(path, {});
    request.path = std::move(path);
    // Without data jsonBody stays unset, and the request leaves with neither a body nor a
    // Content-Type header.
    if (data) {
        request.jsonBody = QJsonDocument(*data).toJson(QJsonDocument::Compact);
    }
    return send(std::move(request));
}

QCoro::Task<QJsonValue> ApiClient::postMultipart(QString path, MultipartBuilder builder)
{
    Request request;
    request.method = "POST";
    request.url = urlFor(path, {});
    request.path = std::move(path);
    // The builder is only stored here; send() calls it. An empty function counts as no builder,
    // and the request would then go out without a body.
    request.multipartBuilder = std::move(builder);
    return send(std::move(request));
}

// ---------------------------------------------------------------------------------------------
// Sending, with the request, answer and error hooks of the main client

// The request hook: the access token, read through the keychain chain so that a token written by
// a refresh a moment ago is seen, as "Authorization" when it is not empty.
QCoro::Task<HttpRequest> ApiClient::onRequest(std::shared_ptr<SecureStorage> storage, HttpRequest http)
{
    const std::optional<QString> token = co_await storage->readAccessToken();
    // Without a token the request still goes out, just without the header; a 401 to it then takes
    // the usual way into the refresh.
    if (token && !token->isEmpty()) {
        http.headers.emplaceBack(QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8());
    }
    co_return http;
}

// The answer hook of a successful answer: the server clock observes its date, and the envelope
// {"success": true, "data": value} gives value.
QJsonValue ApiClient::onResponse(const HttpOutcome &outcome)
{
    ServerClock::observe(outcome.date);
    return unwrapEnvelope(decodeSuccessBody(outcome.body));
}

// Sends one request and, after a refreshable 401, calls itself once more; retriedAfterRefresh
// limits this to a single repeat. The access token is read last, after a multipart body has been
// built, so time spent on building does not age it.
QCoro::Task<QJsonValue> ApiClient::send(Request request)
{
    std::weak_ptr<bool> alive = alive_;
    // A share of its own keeps the storage valid across the waits, even when the client is
    // destroyed meanwhile.
    std::shared_ptr<SecureStorage> storage = storage_;

    HttpOutcome outcome;
    {
        HttpRequest http;
        // Method, address and body are copied, not moved, because the request must stay whole for
        // a second send.
        http.method = request.method;
        http.url = request.url;
        http.headers.emplaceBack(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
        if (request.multipartBuilder) {
            // A fresh body for every send; the builder's own errors reach the caller unchanged.
            http.multipart = co_await request.multipartBuilder();
            if (alive.expired()) {
                throw clientGone();
            }
        } else if (request.jsonBody) {
            http.headers.emplaceBack(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
            http.body = *request.jsonBody;
        }
        if (!request.skipAuth) {
            http = co_await onRequest(storage, std::move(http));
            if (alive.expired()) {
                throw clientGone();
            }
        }
        const SharedFuture<HttpOutcome> pending = main_->send(http);
        // `http` (and the token in it) goes out of scope once the answer is in.
        outcome = co_await pending;
    }
    if (alive.expired()) {
        throw clientGone();
    }
    qCDebug(lcApiClient).noquote() << request.method << request.path << "->" << describe(outcome);
    if (outcome.isRedirect()) {
        qCWarning(lcApiClient).noquote() << request.method << request.path << "answered" << *outcome.status
                                         << "(a redirect); not followed";
    }

    if (outcome.succeeded()) {
        co_return onResponse(outcome);
    }

    const std::optional<ErrorCode> code = extractErrorCode(outcome);
    // Listeners hear of the 403 before the caller gets its exception. An outcome without a status
    // compares unequal to 403 and to 401, so it reaches neither branch.
    if (outcome.status == 403) {
        notifyForbidden();
    }
    // A 401 is left to the caller when the request went without a token by choice, opted out of
    // the refresh, was already repeated, or carries one of the two listed codes. A 401 with no
    // readable code does refresh, as an empty optional differs from both codes.
    const bool refreshable = outcome.status == 401 && !request.retriedAfterRefresh && !request.skipAuth
                             && !request.skipRefreshRetry && code != ErrorCode::invalidCredentials
                             && code != ErrorCode::invalidResetToken;
    if (refreshable) {
        const bool refreshed = co_await refreshAccessToken();
        if (alive.expired()) {
            throw clientGone();
        }
        if (refreshed) {
            // Sent again through the same hooks: the new token is attached, a multipart body is
            // built anew, and a second 401 is not refreshed.
            request.retriedAfterRefresh = true;
            co_return co_await send(std::move(request));
        }
    }
    // Also reached when the refresh returned false: the caller then gets the original 401, not the
    // refresh's own failure.
    throw toApiException(outcome);
}

// ---------------------------------------------------------------------------------------------
// Token refresh

QCoro::Task<bool> ApiClient::refreshAccessToken()
{
    if (!refreshInFlight_) {
        SharedPromise<bool> promise;
        // Set before runRefresh() is called, because that may finish at once and must find the
        // future in order to clear it. The local copy below is what gets awaited, since the member
        // may be empty by then.
        refreshInFlight_ = promise.future();
        const SharedFuture<bool> pending = promise.future();
        runRefresh(promise);
        co_return co_await pending;
    }
    const SharedFuture<bool> pending = *refreshInFlight_;
    co_return co_await pending;
}

QCoro::Task<> ApiClient::runRefresh(SharedPromise<bool> promise)
{
    std::weak_ptr<bool> alive = alive_;
    bool result = false;
    std::exception_ptr error;
    try {
        result = co_await performRefresh();
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before the promise is settled, so that a waiter which meets another 401 starts a new
    // refresh instead of joining the finished one.
    if (!alive.expired() && refreshInFlight_ && *refreshInFlight_ == promise.future()) {
        refreshInFlight_.reset();
    }
    if (error) {
        promise.trySetException(error);
    } else {
        promise.trySetValue(result);
    }
}

// Gives true only when new tokens are stored and the client and session are still those it began
// with. On false the waiting requests are not repeated.
QCoro::Task<bool> ApiClient::performRefresh()
{
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<SecureStorage> storage = storage_;
    // Both results describe the latest refresh only; storedTokenOrRefreshed() reads sessionEnded_
    // after waiting for it.
    lastRefreshError_.reset();
    sessionEnded_ = false;
    const int generation = generation_;
    // alive is tested first because generation_ is a member and cannot be read once the client is
    // gone. The test is repeated after each wait that is followed by further work on the session.
    const auto current = [&] { return !alive.expired() && generation_ == generation; };

    HttpOutcome outcome;
    {
        std::optional<QString> refreshToken = co_await storage->readRefreshToken();
        if (!current()) {
            co_return false;
        }
        if (!refreshToken || refreshToken->isEmpty()) {
            co_return co_await endSessionWithoutRefreshToken(generation);
        }
        const std::optional<QString> proof = co_await storage->readDeviceProof();
        if (!current()) {
            co_return false;
        }
        // "refreshToken" first, then "deviceProof", as the service documents the body.
        json::OrderedJsonObject body;
        body.add(u"refreshToken", *refreshToken);
        // A missing or empty proof is left out of the body instead of being sent as an empty
        // string.
        if (proof && !proof->isEmpty()) {
            body.add(u"deviceProof", *proof);
        }
        HttpRequest http;
        http.method = "POST";
        http.url = urlFor(QStringLiteral("/auth/refresh"), {});
        http.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
        http.body = body.toJson();
        // Sent directly on the second transport and not through send(), where a 401 to the refresh
        // could end up waiting for this same refresh.
        const SharedFuture<HttpOutcome> pending = refresh_->send(http);
        outcome = co_await pending;
    }
    // beginSession() may have run during the wait; storing this answer would overwrite the tokens
    // of the newer session.
    if (!current()) {
        qCDebug(lcApiClient) << "token refresh answered for an older session; nothing stored";
        co_return false;
    }
    qCDebug(lcApiClient).noquote() << "POST /auth/refresh ->" << describe(outcome);
    if (outcome.isRedirect()) {
        qCWarning(lcApiClient).noquote() << "POST /auth/refresh answered" << *outcome.status
                                         << "(a redirect); not followed";
    }

    if (outcome.succeeded()) {
        ServerClock::observe(outcome.date);
        // A missing or wrongly typed level turns into an empty object, so a malformed envelope
        // ends in the token check below.
        const QJsonObject data = decodeSuccessBody(outcome.body).toObject().value(u"data").toObject();
        const QJsonValue accessToken = data.value(u"accessToken");
        const QJsonValue refreshToken = data.value(u"refreshToken");
        if (!accessToken.isString() || accessToken.toString().isEmpty() || !refreshToken.isString()
            || refreshToken.toString().isEmpty()) {
            // Not a usable answer: keep the stored tokens; the waiting requests fail with their 401.
            qCWarning(lcApiClient) << "token refresh answer carried no tokens; keeping the session";
            co_return false;
        }
        // The tokens are stored before true is returned, because a repeated request reads its
        // token from the storage again.
        co_await storage->saveTokens(accessToken.toString(), refreshToken.toString());
        const QJsonValue user = data.value(u"user");
        // The user record is optional. The session is tested before the record is written and
        // again before listeners hear of it, since the write is itself a wait.
        if (user.isObject() && current()) {
            const QJsonObject userObject = user.toObject();
            co_await storage->saveCachedUser(userObject);
            if (current()) {
                notifyUserRefreshed(userObject);
            }
        }
        co_return current();
    }

    lastRefreshError_ = extractErrorCode(outcome);
    // When the failure does not end the session, the stored tokens stay and only the waiting
    // requests fail. Otherwise the tokens are removed before listeners are told, and a session
    // begun during the removal is not reported as ended.
    if (refreshFailureEndsSession(outcome, lastRefreshError_) && current()) {
        co_await storage->clearTokens();
        if (current()) {
            endSession(lastRefreshError_.value_or(ErrorCode::unauthorized));
        }
    }
    co_return false;
}

// A 401 with no refresh token stored: the session cannot go on. Whatever access token is left
// goes, and the session owner hears that the session ended, also when no token at all is left:
// another instance of the program on the same keychain may have ended the session (the service
// answered its refresh with "refresh token reused") and removed the tokens, and this instance must
// not stay signed in, sending requests without a token. Nobody signed in ignores it.
QCoro::Task<bool> ApiClient::endSessionWithoutRefreshToken(int generation)
{
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<SecureStorage> storage = storage_;
    const auto current = [&] { return !alive.expired() && generation_ == generation; };
    // The generation comes from the caller, so the test is against the session in which the
    // refresh began and not the one current on entry.
    if (!current()) {
        co_return false;
    }
    const std::optional<QString> accessToken = co_await storage->readAccessToken();
    if (current() && accessToken && !accessToken->isEmpty()) {
        co_await storage->clearTokens();
    }
    if (current()) {
        endSession(ErrorCode::unauthorized);
    }
    co_return false;
}

// The flag is set before the listeners run. It lets storedTokenOrRefreshed() tell an ended
// session, which yields no token, from a refresh that merely failed, which yields the old one.
void ApiClient::endSession(ErrorCode reason)
{
    qCInfo(lcApiClient).noquote() << "session ended by the service:" << wireValue(reason);
    sessionEnded_ = true;
    notifySessionExpired(reason);
}

// ---------------------------------------------------------------------------------------------
// Access token for other HTTP clients

std::optional<QDateTime> ApiClient::expiryOf(const QString &token)
{
    // Only the middle one of the three parts is read; a token with any other number of parts has
    // no known expiry.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    QByteArray payload = parts.at(1).toLatin1();
    // Tokens of this form carry base64url without padding: a payload of 6 characters gets two "="
    // to make 8.
    while (payload.size() % 4 != 0) {
        payload += '=';
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(*decoded);
    // The decoder would put replacement characters in place of invalid bytes, so such a payload is
    // turned down before the JSON is read.
    if (utf8.hasError()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue exp = document.object().value(u"exp");
    // isDouble() holds for every JSON number. The comparison admits whole seconds only: 1700000000
    // passes, 1700000000.5 gives no expiry.
    if (!exp.isDouble() || exp.toDouble() != static_cast<double>(exp.toInteger())) {
        return std::nullopt;
    }
    return QDateTime::fromSecsSinceEpoch(exp.toInteger(), Qt::UTC);
}

bool ApiClient::isExpiringSoon(const QString &token) const
{
    // A token with no readable expiry does not count as expiring, so it is used until the service
    // refuses it.
    const auto expiry = expiryOf(token);
    return expiry && *expiry < clock_.nowUtc().addSecs(kExpiryMargin.count());
}

QCoro::Task<std::optional<QString>> ApiClient::freshAccessToken()
{
    // The function captures this, which holds because storedTokenOrRefreshed() calls it only after
    // testing that the client is alive.
    return storedTokenOrRefreshed([this](const QString &token) { return !isExpiringSoon(token); });
}

QCoro::Task<std::optional<QString>> ApiClient::accessTokenAfterRefusal(QString refused)
{
    // The refused token is captured by value, as this function has returned while the task may
    // still be waiting. If "A" was refused, a stored "A" leads to a refresh and a stored "B" is
    // returned at once.
    return storedTokenOrRefreshed([refused](const QString &token) { return token != refused; });
}

QCoro::Task<std::optional<QString>> ApiClient::storedTokenOrRefreshed(std::function<bool(const QString &)> usable)
{
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<SecureStorage> storage = storage_;
    std::optional<QString> token = co_await storage->readAccessToken();
    if (alive.expired() || !token || token->isEmpty()) {
        co_return std::nullopt;
    }
    if (usable(*token)) {
        co_return token;
    }
    const bool refreshed = co_await refreshAccessToken();
    if (alive.expired()) {
        co_return std::nullopt;
    }
    if (refreshed) {
        // The refresh reports only success or failure, so the new token is read back from the
        // storage.
        std::optional<QString> fresh = co_await storage->readAccessToken();
        if (!fresh || fresh->isEmpty()) {
            co_return std::nullopt;
        }
        co_return fresh;
    }
    if (sessionEnded_) {
        co_return std::nullopt;
    }
    co_return token;
}

// ---------------------------------------------------------------------------------------------
// Session generation and listeners

void ApiClient::beginSession()
{
    // A running refresh sees the changed number and stops storing. Running GETs still settle for
    // their callers, but find no table entry to remove.
    ++generation_;
    inFlightGets_.clear();
}

ApiClient::ListenerId ApiClient::addSessionExpiredListener(std::function<void(ErrorCode)> listener)
{
    // One counter, starting at 1, serves all three lists, so an id from one list matches nothing
    // in another. Removing an unknown or already removed id does nothing.
    sessionExpiredListeners_.push_back({nextListenerId_, std::move(listener)});
    return nextListenerId_++;
}

void ApiClient::removeSessionExpiredListener(ListenerId id)
{
    std::erase_if(sessionExpiredListeners_, [id](const auto &entry) { return entry.id == id; });
}

ApiClient::ListenerId ApiClient::addUserRefreshedListener(std::function<void(const QJsonObject &)> listener)
{
    userRefreshedListeners_.push_back({nextListenerId_, std::move(listener)});
    return nextListenerId_++;
}

void ApiClient::removeUserRefreshedListener(ListenerId id)
{
    std::erase_if(userRefreshedListeners_, [id](const auto &entry) { return entry.id == id; });
}

ApiClient::ListenerId ApiClient::addForbiddenListener(std::function<void()> listener)
{
    forbiddenListeners_.push_back({nextListenerId_, std::move(listener)});
    return nextListenerId_++;
}

void ApiClient::removeForbiddenListener(ListenerId id)
{
    std::erase_if(forbiddenListeners_, [id](const auto &entry) { return entry.id == id; });
}

// Listeners are called on a copy of their list, so one may add or remove listeners while called.
void ApiClient::notifySessionExpired(ErrorCode reason)
{
    // The copy fixes who is called in this round: a listener removed during it may still be called
    // once, and one added waits for the next event.
    const auto listeners = sessionExpiredListeners_;
    for (const auto &entry : listeners) {
        entry.fn(reason);
    }
}

void ApiClient::notifyUserRefreshed(const QJsonObject &user)
{
    const auto listeners = userRefreshedListeners_;
    for (const auto &entry : listeners) {
        entry.fn(user);
    }
}

void ApiClient::notifyForbidden()
{
    const auto listeners = forbiddenListeners_;
    for (const auto &entry : listeners) {
        entry.fn();
    }
}

} // namespace vardek
