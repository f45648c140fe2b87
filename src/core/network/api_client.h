#pragma once

// The one client of the provider's REST service. Every JSON request of the application goes
// through it: it attaches the bearer token, unwraps the answer envelope {"success": true,
// "data": …}, teaches ServerClock the server's time, merges identical GETs that are in flight
// together, answers a 401 with one shared token refresh and one re-send, tells the session owner
// about 403 answers and ended sessions, and turns every failure into ApiException.
//
// Tokens live only in the keychain (SecureStorage): each request reads the access token once and
// nothing keeps it afterwards. Tokens are never logged and never appear in an exception.
//
// An answer is read whole only up to a limit (16 MiB): a longer one fails with a clear error.
//
// No request that creates or changes something (POST, PATCH, DELETE) is sent twice by the
// network layer on its own: when its connection drops after it left, it fails with
// ApiException::isOutcomeUnknown() (NETWORK_ERROR), and its caller settles it by reading what the
// service holds. (A re-send after a refused token is the client's own: the service refused the
// first one.)
//
// No redirect is followed, by either of its two HTTP clients: a 3xx answer fails the request with
// ApiException (UNKNOWN, a sentence saying that a redirect was not followed, the status; the body
// is not read), so a bearer token, a refresh token, a password or any body never reaches the
// address that the answer names.

#include "core/async/clock.h"
#include "core/async/shared_future.h"
#include "core/network/api_exception.h"
#include "core/network/error_code.h"
#include "core/network/http_transport.h"
#include "core/network/json_write.h"
#include "core/network/multipart_form.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vardek {

class SecureStorage;

class ApiClient : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The service's base address; paths are appended to it.
        QUrl baseUrl = defaultBaseUrl();
        HttpTimeouts timeouts;
        // Device time (token expiry) and the time limits; Clock::system() when null.
        Clock *clock = nullptr;
        // Answers longer than this fail with ApiException (UNKNOWN, "The service's answer was
        // too large to read."), cut off as soon as their length is known.
        qint64 maxAnswerBytes = kDefaultMaxAnswerBytes;
    };

    // Builds a multipart body; called once per send, so again for a re-send after a refresh.
    using MultipartBuilder = std::function<QCoro::Task<MultipartForm>()>;
    // Returned by the add…Listener functions; give it back to remove the listener.
    using ListenerId = quint64;

    explicit ApiClient(std::shared_ptr<SecureStorage> storage, QObject *parent = nullptr);
    ApiClient(std::shared_ptr<SecureStorage> storage, Options options, QObject *parent = nullptr);
    ~ApiClient() override;

    // The build's service origin followed by "/api/v1".
    static QUrl defaultBaseUrl();
    // The base address this client puts before every path.
    QUrl baseUrl() const { return options_.baseUrl; }

    // --- verbs: paths begin with "/"; each returns the answer's "data" or throws ApiException.
    // Query values are sent as text (null values are left out of the address). Identical GETs in
    // flight share one request and one outcome; callers must not change the value they receive.
    QCoro::Task<QJsonValue> get(QString path, QVariantMap queryParameters = {}, bool skipAuth = false);
    QCoro::Task<QJsonValue> post(QString path, std::optional<QJsonObject> data = std::nullopt,
                                 bool skipAuth = false, bool skipRefreshRetry = false);
    QCoro::Task<QJsonValue> put(QString path, QJsonObject body);
    QCoro::Task<QJsonValue> patch(QString path, std::optional<QJsonObject> data = std::nullopt);
    QCoro::Task<QJsonValue> del(QString path, std::optional<QJsonObject> data = std::nullopt);
    // The same verbs with a body whose members go out in the order they were added (bodies whose
    // key order the service documents).
    QCoro::Task<QJsonValue> post(QString path, json::OrderedJsonObject body, bool skipAuth = false,
                                 bool skipRefreshRetry = false);
    QCoro::Task<QJsonValue> patch(QString path, json::OrderedJsonObject body);
    QCoro::Task<QJsonValue> put(QString path, json::OrderedJsonObject body);
    // An error thrown by the builder reaches the caller unchanged.
    QCoro::Task<QJsonValue> postMultipart(QString path, MultipartBuilder builder);

    // The stored access token, refreshed first when it expires within 30 s; none when no token
    // is stored or the refresh ended the session. Returns the old token when a refresh failed
    // but kept the session.
    QCoro::Task<std::optional<QString>> freshAccessToken();
    // The access token to use after the service refused `refused` with 401 on a request made
    // outside this client (a document read): when the stored token is still that one, the one
    // shared refresh runs first (the same one that 401 answers of this client's requests wait
    // for, so many refusals make one refresh); when another refresh has replaced it already, the
    // stored one at once. None when no token is stored or the refresh ended the session; the old
    // token when the refresh failed but kept the session.
    QCoro::Task<std::optional<QString>> accessTokenAfterRefusal(QString refused);

    int sessionGeneration() const { return generation_; }
    // Starts a new session generation: the merged-GET table is emptied, and a refresh begun
    // before stores nothing. Requests in flight still complete.
    void beginSession();

    // --- listeners, called in the order of adding
    // The session ended because the refresh token was refused, or a 401 came while no refresh
    // token is stored; the argument is the reason.
    ListenerId addSessionExpiredListener(std::function<void(ErrorCode)> listener);
    void removeSessionExpiredListener(ListenerId id);
    // A token refresh brought the user record.
    ListenerId addUserRefreshedListener(std::function<void(const QJsonObject &)> listener);
    void removeUserRefreshedListener(ListenerId id);
    // Any answer had status 403.
    ListenerId addForbiddenListener(std::function<void()> listener);
    void removeForbiddenListener(ListenerId id);

    // The merge key of a GET: generation "|" path ["#skipAuth"] then "&key=value" for each query
    // key in ascending order (null values as "null").
    static QString getCoalesceKey(int generation, const QString &path, const QVariantMap &query, bool skipAuth);
    // The expiry of a signed three-part token ("exp" of its payload); none when unreadable.
    static std::optional<QDateTime> expiryOf(const QString &token);

private:
    struct Request;
    template <typename Fn>
    struct Listener {
        ListenerId id;
        Fn fn;
    };

    QCoro::Task<QJsonValue> send(Request request);
    static QCoro::Task<HttpRequest> onRequest(std::shared_ptr<SecureStorage> storage, HttpRequest http);
    static QJsonValue onResponse(const HttpOutcome &outcome);
    QCoro::Task<> runMergedGet(QString key, Request request, SharedPromise<QJsonValue> promise);
    QCoro::Task<bool> refreshAccessToken();
    // The stored access token when `usable` takes it, else the token after one shared refresh
    // (the stored one when the refresh failed but the session goes on); none without a session.
    QCoro::Task<std::optional<QString>> storedTokenOrRefreshed(std::function<bool(const QString &)> usable);
    QCoro::Task<> runRefresh(SharedPromise<bool> promise);
    QCoro::Task<bool> performRefresh();
    QCoro::Task<bool> endSessionWithoutRefreshToken(int generation);
    void endSession(ErrorCode reason);
    bool isExpiringSoon(const QString &token) const;
    QUrl urlFor(const QString &path, const QVariantMap &query) const;

    void notifySessionExpired(ErrorCode reason);
    void notifyUserRefreshed(const QJsonObject &user);
    void notifyForbidden();

    std::shared_ptr<SecureStorage> storage_;
    Options options_;
    // The base address as text, every request's address starts with it.
    QString baseText_;
    Clock &clock_;
    std::unique_ptr<HttpTransport> main_;
    std::unique_ptr<HttpTransport> refresh_;
    int generation_ = 0;
    QHash<QString, SharedFuture<QJsonValue>> inFlightGets_;
    std::optional<SharedFuture<bool>> refreshInFlight_;
    std::optional<ErrorCode> lastRefreshError_;
    bool sessionEnded_ = false;
    ListenerId nextListenerId_ = 1;
    std::vector<Listener<std::function<void(ErrorCode)>>> sessionExpiredListeners_;
    std::vector<Listener<std::function<void(const QJsonObject &)>>> userRefreshedListeners_;
    std::vector<Listener<std::function<void()>>> forbiddenListeners_;
    // Expires with the client; coroutines check it after every wait.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek
