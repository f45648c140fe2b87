/*
 * Talks to the chat service over HTTP and keeps its access token fresh. JSON calls, image reads
 * and range reads are put together as a Call and go through perform, which refreshes a token near
 * its expiry, sends the request, and repeats it once after a 401 if a refresh succeeds. Callers
 * that need a refresh at the same time share one run, and its result is stored through the session
 * host, from where perform reads the token for each pass. Uploads take a separate way: one PUT to
 * a full address, without the token or a retry. Coroutines can outlive the client, so several hold
 * a weak pointer to alive_ and test it after a wait, before they touch members again.
 */
#include "core/network/murvex_client.h"

#include <QFile>

#include "core/config/build_config.h"
#include "core/network/server_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>

namespace vardek {

Q_LOGGING_CATEGORY(lcMurvexClient, "vardek.network.chat", QtInfoMsg)

namespace {

// Tokens with this much time left or less are renewed before a call.
constexpr auto kExpiryMargin = std::chrono::seconds(30);
constexpr auto kUploadSendLimit = std::chrono::seconds(300);

std::optional<QJsonValue> parseJson(const QByteArray &body)
{
    QJsonParseError error;
    // The brackets let bare values parse too, since QJsonDocument takes only an object or array at
    // the top level: true becomes [true]. The size test then refuses an empty body, which gives
    // [], and a body such as 1,2, which gives two elements.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        return std::nullopt;
    }
    return document.array().at(0);
}

// The compact JSON text of a value (objects with their members sorted by name, as QJsonObject
// keeps them).
QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject()) {
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    }
    if (value.isArray()) {
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    }
    // A bare value is written inside an array, and the brackets are cut off again: ["a"] leaves
    // "a" with its quotes.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// Does not fail: a blank body reads as null, and a body that is not JSON comes back as a text
// value. Callers that need an object must check the type.
QJsonValue decodeBody(const QByteArray &body)
{
    if (body.trimmed().isEmpty()) {
        return QJsonValue(QJsonValue::Null);
    }
    if (auto value = parseJson(body)) {
        return *value;
    }
    return QJsonValue(QString::fromUtf8(body));
}

ApiException unavailable(const QString &message, int status)
{
    return ApiException(ErrorCode::murvexUnavailable, message, status);
}

// A JSON object in the answer supplies the error code and text, whatever the status. Any other
// answer becomes murvexUnavailable with its HTTP status, and no answer at all becomes the same
// code with status 0 and the transport's text, if it has one.
ApiException mapFailure(const MurvexHttpOutcome &outcome)
{
    const int status = outcome.status.value_or(0);
    if (outcome.status) {
        if (auto value = parseJson(outcome.body); value && value->isObject()) {
            const QJsonObject object = value->toObject();
            const QJsonValue code = object.value(u"errorCode");
            const QJsonValue error = object.value(u"error");
            const QJsonValue message = object.value(u"message");
            QString text;
            // An empty error text counts as absent, so the message key gets its turn before the
            // fixed text.
            if (error.isString() && !error.toString().isEmpty()) {
                text = error.toString();
            } else if (message.isString()) {
                text = message.toString();
            } else {
                text = QStringLiteral("Murvex request failed.");
            }
            return ApiException(errorCodeFromWireValue(code.isString() ? std::optional(code.toString()) : std::nullopt),
                                text, status);
        }
        return unavailable(QStringLiteral("Murvex is unavailable."), status);
    }
    const QString text = outcome.errorText.isEmpty() ? QStringLiteral("Murvex is unavailable.") : outcome.errorText;
    return unavailable(text, 0);
}

// Whether the provider session's user is still the one noted when the refresh began.
QCoro::Task<bool> stillSignedIn(std::shared_ptr<MurvexSessionHost> session, std::optional<QString> noted)
{
    // With no user noted there is nothing to compare with, so the answer is no, even if nobody is
    // signed in now either.
    if (!noted || noted->isEmpty()) {
        co_return false;
    }
    const std::optional<QString> now = co_await session->signedInUserId();
    co_return now == noted;
}

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

} // namespace

// One request in a form that can be built again: perform owns it by value and makes a new
// MurvexHttpRequest from it on each pass.
struct MurvexClient::Call {
    QByteArray method;
    QUrl url;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Decides the Content-Type header on its own, independent of whether body is empty.
    bool hasJsonBody = false;
    // Set after a successful refresh, so that a second 401 ends the call instead of starting a
    // loop.
    bool retried = false;
};

MurvexClient::MurvexClient(std::shared_ptr<MurvexSessionHost> session) : MurvexClient(std::move(session), Options{}) {}

// Members are initialised in the order the class declares them, not in the order of this list, so
// options_ must be declared before clock_, and both before the transports built from them. Calls,
// refreshes and uploads each get their own transport; the refresh one shares the timeouts of the
// calls.
MurvexClient::MurvexClient(std::shared_ptr<MurvexSessionHost> session, Options options)
    : session_(std::move(session)),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : Clock::system()),
      main_(std::make_unique<MurvexTransport>(options_.mainTimeouts, clock_)),
      refresh_(std::make_unique<MurvexTransport>(options_.mainTimeouts, clock_)),
      upload_(std::make_unique<MurvexTransport>(options_.uploadTimeouts, clock_))
{
}

MurvexClient::~MurvexClient()
{
    // Done first, while the other members still exist: a coroutine that resumes from here on finds
    // its weak pointer expired and leaves the members alone.
    alive_.reset();
}

QUrl MurvexClient::defaultBaseUrl()
{
    return QUrl(QString::fromLatin1(config::kChatOrigin));
}

// Reads the exp claim from the middle of the three dot-separated parts of the token. A token of
// another shape, or one without a numeric exp, gives no expiry instead of an error.
std::optional<QDateTime> MurvexClient::tokenExpiry(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts.at(1).isEmpty()) {
        return std::nullopt;
    }
    // Without the abort option Qt skips characters outside the alphabet and decodes the rest,
    // which would turn a damaged part into other bytes instead of a refusal.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue exp = document.object().value(u"exp");
    if (!exp.isDouble()) {
        return std::nullopt;
    }
    const double seconds = exp.toDouble();
    // Whole seconds within the range QDateTime keeps.
    if (!(seconds >= 0 && seconds < 253402300800.0)) {
        return std::nullopt;
    }
    // The cast drops a fraction, so 1700000000.9 counts as 1700000000. The range test has to come
    // first, because converting a double that does not fit qint64 is undefined.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC);
}

// Takes the payload out of a data envelope. {"data":[1,2],"next":"x"} gives [1,2] and drops next,
// while {"data":"ok"} stays whole because only an object or a list counts as a payload.
QJsonValue MurvexClient::unwrap(const QJsonValue &body)
{
    if (!body.isObject()) {
        return body;
    }
    const QJsonObject object = body.toObject();
    // An object with a files key is returned whole, even when it has a data key as well.
    if (object.contains(u"files")) {
        return body;
    }
    const QJsonValue data = object.value(u"data");
    if (data.isObject() || data.isArray()) {
        return data;
    }
    return body;
}

// The path must bring its own leading slash, since one trailing slash of the base is removed.
// Query pairs come out sorted by key, the order of QVariantMap.
QUrl MurvexClient::urlFor(const QString &path, const QVariantMap &query) const
{
    QString base = options_.baseUrl.toString(QUrl::FullyEncoded);
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    QUrl url(base + path, QUrl::StrictMode);
    if (!query.isEmpty()) {
        QStringList pairs;
        for (auto it = query.cbegin(); it != query.cend(); ++it) {
            // An invalid or null value leaves its key out, so callers can pass optional parameters
            // unfiltered.
            if (!it.value().isValid() || it.value().isNull()) {
                continue;
            }
            // Key and value are encoded separately, so a & or = inside them cannot be taken for a
            // separator: a&b becomes a%26b.
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '='
                                         + QUrl::toPercentEncoding(it.value().toString()));
        }
        if (!pairs.isEmpty()) {
            url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
        }
    }
    return url;
}

// ---------------------------------------------------------------------------------------------
// Refresh

QCoro::Task<> MurvexClient::refreshEarlyIfNeeded()
{
    auto session = session_;
    const std::optional<QString> text = co_await session->readMurvexExpiresAt();
    // With no stored expiry, or one that does not parse, nothing is renewed early; the 401
    // handling in perform remains.
    if (!text || text->isEmpty()) {
        co_return;
    }
    const QDateTime expiry = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!expiry.isValid()) {
        co_return;
    }
    // At 12:00:00 an expiry of 12:00:30 is renewed, and one of 12:00:31 is not.
    if (expiry <= clock_.nowUtc().addSecs(kExpiryMargin.count())) {
        // The result is not used: after a failed refresh the call still goes out with whatever
        // token is stored.
        co_await refresh();
    }
}

// Joins the refresh that is running or starts one, so callers that arrive together cause a single
// run and all get its result.
QCoro::Task<bool> MurvexClient::refresh()
{
    std::weak_ptr<bool> alive = alive_;
    if (!refreshInFlight_) {
        // Counts the runs started, not the callers that joined one.
        ++refreshCount_;
        refreshInFlight_ = share(runRefresh());
    }
    // A copy, because another waiter may clear the slot while this one is suspended. It also
    // serves to recognise the run afterwards: if a newer refresh has taken the slot by then, the
    // comparison keeps this waiter from dropping it.
    const SharedFuture<bool> pending = *refreshInFlight_;
    const bool result = co_await pending;
    // The first waiter to resume clears the slot, so the next expiry starts a new refresh.
    if (!alive.expired() && refreshInFlight_ && *refreshInFlight_ == pending) {
        refreshInFlight_.reset();
    }
    co_return result;
}

// Tries two ways in turn: the service's refresh address with the old token, then an exchange
// through the session host. The result is true only if a session was saved and the user noted at
// the start is still signed in, which keeps one user's tokens from being stored after a switch to
// another.
QCoro::Task<bool> MurvexClient::runRefresh()
{
    std::weak_ptr<bool> alive = alive_;
    // A local owner keeps the host alive until the run ends, even if the client is destroyed
    // during a wait.
    auto session = session_;
    const std::optional<QString> noted = co_await session->signedInUserId();

    const std::optional<QString> oldToken = co_await session->readMurvexAccessToken();
    if (alive.expired()) {
        co_return false;
    }
    if (oldToken && !oldToken->isEmpty()) {
        std::optional<QJsonObject> payload;
        try {
            MurvexHttpRequest request;
            request.method = "POST";
            request.url = urlFor(QStringLiteral("/api/mobile/refresh"), {});
            request.headers.emplaceBack("Accept", "application/json");
            request.headers.emplaceBack("Content-Type", "application/json");
            request.headers.emplaceBack("Authorization", bearer(*oldToken));
            // Sent directly on its own transport and not through perform, where a 401 would ask
            // for a refresh again and wait for this very run.
            const SharedFuture<MurvexHttpOutcome> pending = refresh_->send(request);
            const MurvexHttpOutcome outcome = co_await pending;
            if (alive.expired()) {
                co_return false;
            }
            if (!outcome.succeeded()) {
                throw mapFailure(outcome);
            }
            const QJsonValue body = unwrap(decodeBody(outcome.body));
            if (!body.isObject()) {
                throw unavailable(QStringLiteral("Murvex returned an unexpected payload."), 502);
            }
            payload = body.toObject();
        } catch (...) {
            // Any failure above, thrown here or by the transport, only means there is no payload,
            // and the exchange below is tried next.
            payload.reset();
        }
        if (payload) {
            const bool same = co_await stillSignedIn(session, noted);
            // A changed user ends the run without the exchange, which would serve a user other
            // than the one noted.
            if (!same) {
                co_return false;
            }
            const QJsonValue access = payload->value(u"accessToken");
            if (access.isString() && !access.toString().isEmpty()) {
                MurvexSessionRecord record;
                record.accessToken = access.toString();
                // The answer may leave fields out, so the stored values are read to complete the
                // record before it is saved.
                const std::optional<QString> storedRefresh = co_await session->readMurvexRefreshToken();
                const std::optional<QString> storedRole = co_await session->readMurvexRole();
                const std::optional<QString> storedOrganization = co_await session->readMurvexOrganizationId();
                const std::optional<QString> storedUser = co_await session->readMurvexUserId();
                // An empty text counts as missing, like a value of another type, so it cannot
                // replace a stored one.
                auto text = [&](QStringView key) -> std::optional<QString> {
                    const QJsonValue value = payload->value(key);
                    return value.isString() && !value.toString().isEmpty() ? std::optional(value.toString())
                                                                           : std::nullopt;
                };
                record.refreshToken = text(u"refreshToken").value_or(storedRefresh.value_or(QString()));
                // The answer's role wins, then the stored one, then student; a stored role that is
                // empty is kept as it is.
                record.role = text(u"role").value_or(storedRole.value_or(QStringLiteral("student")));
                record.organizationId = text(u"organizationId") ? text(u"organizationId") : storedOrganization;
                record.userId = text(u"userId") ? text(u"userId") : storedUser;
                // Asked again because the user may have changed during the reads above.
                if (!co_await stillSignedIn(session, noted)) {
                    co_return false;
                }
                // Worked out before the record is moved into the save.
                const auto expiry = tokenExpiry(record.accessToken);
                co_await session->saveMurvexSession(std::move(record), expiry);
                // The user can also change during the save; false then keeps perform from
                // repeating the call.
                co_return co_await stillSignedIn(session, noted);
            }
            qCDebug(lcMurvexClient) << "the chat refresh answer had no access token; exchanging instead";
        }
    }

    // The chat session through the provider's service.
    std::optional<MurvexSessionRecord> exchanged;
    try {
        exchanged = co_await session->exchange();
    } catch (...) {
        qCDebug(lcMurvexClient) << "the chat session exchange failed";
    }
    // A thrown error and an empty result end alike, and a session obtained for a user who has
    // since left is not saved.
    if (!exchanged || !co_await stillSignedIn(session, noted)) {
        co_return false;
    }
    const auto expiry = tokenExpiry(exchanged->accessToken);
    co_await session->saveMurvexSession(std::move(*exchanged), expiry);
    co_return co_await stillSignedIn(session, noted);
}

// ---------------------------------------------------------------------------------------------
// Calls

QCoro::Task<MurvexHttpOutcome> MurvexClient::perform(Call call)
{
    std::weak_ptr<bool> alive = alive_;
    auto session = session_;
    // Runs at most twice: the second pass happens only after a 401 followed by a successful
    // refresh.
    for (;;) {
        // Comes before the token is read below, so that the request carries the renewed one.
        co_await refreshEarlyIfNeeded();
        if (alive.expired()) {
            throw unavailable(QStringLiteral("Murvex is unavailable."), 0);
        }
        MurvexHttpOutcome outcome;
        {
            MurvexHttpRequest request;
            request.method = call.method;
            request.url = call.url;
            request.headers.emplaceBack("Accept", "application/json");
            if (call.hasJsonBody) {
                request.headers.emplaceBack("Content-Type", "application/json");
            }
            request.headers.append(call.headers);
            request.body = call.body;
            // Read anew on each pass, which is how the repeated request gets the token that
            // refresh saved.
            const std::optional<QString> token = co_await session->readMurvexAccessToken();
            if (alive.expired()) {
                throw unavailable(QStringLiteral("Murvex is unavailable."), 0);
            }
            // Without a token the request is still sent, just with no Authorization header.
            if (token && !token->isEmpty()) {
                request.headers.emplaceBack("Authorization", bearer(*token));
            }
            const SharedFuture<MurvexHttpOutcome> pending = main_->send(request);
            outcome = co_await pending;
        }
        if (alive.expired()) {
            throw unavailable(QStringLiteral("Murvex is unavailable."), 0);
        }
        // Logs the path alone, without the query.
        qCDebug(lcMurvexClient).noquote() << call.method << call.url.path() << "->"
                                          << (outcome.status ? QString::number(*outcome.status) : QStringLiteral("none"));
        if (outcome.succeeded()) {
            ServerClock::observe(outcome.date);
            co_return outcome;
        }
        // An empty status never equals 401, so a request that got no answer goes straight to the
        // error.
        if (outcome.status == 401 && !call.retried) {
            const bool refreshed = co_await refresh();
            if (alive.expired()) {
                throw unavailable(QStringLiteral("Murvex is unavailable."), 0);
            }
            if (refreshed) {
                call.retried = true;
                continue;
            }
        }
        // Also reached when the refresh failed, so the caller sees the service's own 401 error and
        // not one about the refresh.
        throw mapFailure(outcome);
    }
}

QCoro::Task<QJsonValue> MurvexClient::call(QByteArray method, QString path, QVariantMap query,
                                           std::optional<QByteArray> body)
{
    if (!isConfigured()) {
        // Fails before any network use, with a 503 made up here.
        throw unavailable(QStringLiteral("Course chat is not configured."), 503);
    }
    Call c;
    c.method = std::move(method);
    c.url = urlFor(path, query);
    if (body) {
        c.hasJsonBody = true;
        c.body = std::move(*body);
    }
    const MurvexHttpOutcome outcome = co_await perform(std::move(c));
    co_return unwrap(decodeBody(outcome.body));
}

QCoro::Task<QJsonValue> MurvexClient::get(QString path, QVariantMap queryParameters)
{
    return call("GET", std::move(path), std::move(queryParameters), std::nullopt);
}

// No data sends no body and no Content-Type, whereas a null QJsonValue sends the text null.
QCoro::Task<QJsonValue> MurvexClient::post(QString path, std::optional<QJsonValue> data)
{
    std::optional<QByteArray> body;
    if (data) {
        body = jsonText(*data);
    }
    return call("POST", std::move(path), {}, std::move(body));
}

QCoro::Task<QJsonValue> MurvexClient::patch(QString path, QJsonValue data)
{
    return call("PATCH", std::move(path), {}, std::optional<QByteArray>(jsonText(data)));
}

// Keeps the members in the order they were added, unlike the QJsonValue overload, which sorts them
// by name.
QCoro::Task<QJsonValue> MurvexClient::post(QString path, json::OrderedJsonObject body)
{
    return call("POST", std::move(path), {}, std::optional<QByteArray>(body.toJson()));
}

QCoro::Task<QJsonValue> MurvexClient::patch(QString path, json::OrderedJsonObject body)
{
    return call("PATCH", std::move(path), {}, std::optional<QByteArray>(body.toJson()));
}

QCoro::Task<> MurvexClient::del(QString path)
{
    const QVariantMap noQuery;
    // The answer is dropped, but a failed call still throws.
    co_await call("DELETE", std::move(path), noQuery, std::nullopt);
}

QCoro::Task<QByteArray> MurvexClient::getBytes(QVariantMap queryParameters)
{
    if (!isConfigured()) {
        throw unavailable(QStringLiteral("Course chat is not configured."), 503);
    }
    Call c;
    c.method = "GET";
    c.url = urlFor(QStringLiteral("/api/storage/image"), queryParameters);
    const MurvexHttpOutcome outcome = co_await perform(std::move(c));
    // Returned as received: decodeBody would turn image bytes into text.
    co_return outcome.body;
}

QCoro::Task<> MurvexClient::putBytes(QUrl address, QByteArray bytes, QString contentType, PutOptions options)
{
    return putBody(std::move(address), std::move(bytes), nullptr, std::move(contentType), std::move(options));
}

// An ordinary function, not a coroutine: the file is opened during the call itself, so a failure
// to open is thrown at once and not when the task is awaited.
QCoro::Task<> MurvexClient::putFile(QUrl address, QString path, QString contentType, PutOptions options)
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        throw unavailable(QStringLiteral("Could not read the file."), 0);
    }
    return putBody(std::move(address), QByteArray(), std::move(file), std::move(contentType), std::move(options));
}

// The body is either bytes or a device, with the other left empty by the two callers. After the
// wait it uses only its own locals, so it needs no test that the client still exists.
QCoro::Task<> MurvexClient::putBody(QUrl address, QByteArray bytes, std::shared_ptr<QIODevice> device,
                                    QString contentType, PutOptions options)
{
    auto cancel = std::make_shared<MurvexCancelHandle>();
    if (options.bindAbort) {
        // Bound before the send, so the caller can abort from the start. The callback shares
        // ownership of the handle and may be called even after the upload has ended.
        options.bindAbort([cancel] { cancel->cancel(); });
    }
    MurvexHttpRequest request;
    request.method = "PUT";
    request.url = std::move(address);
    request.headers.emplaceBack("Content-Type", contentType.toUtf8());
    request.body = std::move(bytes);
    request.bodyDevice = std::move(device);
    request.sendTimeout = kUploadSendLimit;
    request.onProgress = options.onProgress;
    const SharedFuture<MurvexHttpOutcome> pending = upload_->send(request, cancel);
    const MurvexHttpOutcome outcome = co_await pending;
    // Tested before the cancel signs: an upload that completed counts as done even if a cancel
    // came in late.
    if (outcome.succeeded()) {
        co_return;
    }
    // A cancel can show up as some other failure, so the handle and the caller's own flag are
    // asked as well as the transport.
    if (outcome.noAnswer == MurvexHttpOutcome::NoAnswer::cancelled || cancel->isCancelled()
        || (options.isCancelled && options.isCancelled())) {
        throw unavailable(QStringLiteral("Upload cancelled."), 0);
    }
    if (outcome.noAnswer == MurvexHttpOutcome::NoAnswer::redirected) {
        throw unavailable(QStringLiteral("The file could not be uploaded: its upload address sent it to another "
                                         "address, which the app does not follow."),
                          0);
    }
    throw mapFailure(outcome);
}

// Both ends are inclusive: first 0 and last 1023 ask for bytes=0-1023, which is 1024 bytes.
QCoro::Task<MurvexClient::StoredRange> MurvexClient::getStorageRange(QString storageKey, qint64 first, qint64 last)
{
    if (!isConfigured()) {
        throw unavailable(QStringLiteral("Course chat is not configured."), 503);
    }
    Call c;
    c.method = "GET";
    c.url = urlFor(QStringLiteral("/api/storage/image"), QVariantMap{{QStringLiteral("key"), storageKey}});
    c.headers.emplaceBack("Range", "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last));
    const MurvexHttpOutcome outcome = co_await perform(std::move(c));
    StoredRange range;
    // HTTP lets a server ignore Range and answer 200 with the whole content instead of 206, so the
    // status and Content-Range are passed on for the caller to tell which bytes it got.
    range.status = outcome.status.value_or(0);
    range.contentRange = outcome.header("Content-Range");
    range.bytes = outcome.body;
    co_return range;
}

} // namespace vardek
