#pragma once

// The one HTTP client of the course-chat service. It keeps the chat service's own bearer session
// (six keychain keys, first written after sign-in): it attaches the chat access token, refreshes it
// when it expires within 30 s and once after a 401 (one refresh for every request waiting),
// teaches ServerClock the service's time, unwraps the answer envelope and turns every failure into
// ApiException. It also uploads bytes to presigned addresses and reads stored files by byte
// ranges for the media player (which is given bytes, never an address or a token).
//
// Three transports, each with a QNetworkAccessManager of its own that never follows a redirect to
// another origin: main (15 s connect, 30 s send and receive), refresh (the same, no hooks) and
// upload (30 s connect, 60 s receive, 300 s send per upload, no bearer header).
//
// No token is logged or put into an exception.

#include "core/async/clock.h"
#include "core/async/shared_future.h"
#include "core/network/api_exception.h"
#include "core/network/json_write.h"
#include "core/network/murvex_session_host.h"
#include "core/network/murvex_transport.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QIODevice;

namespace vardek {

class MurvexClient {
public:
    struct Options {
        // The chat service's origin (no path); empty: not configured.
        QUrl baseUrl = defaultBaseUrl();
        Clock *clock = nullptr; // Clock::system() when null
        MurvexTimeouts mainTimeouts{};
        MurvexTimeouts uploadTimeouts{std::chrono::seconds(30), std::chrono::seconds(60), std::chrono::seconds(60)};
    };

    struct PutOptions {
        // Receives the cancel operation of this upload.
        std::function<void(std::function<void()>)> bindAbort;
        std::function<bool()> isCancelled;
        std::function<void(qint64 sent, qint64 total)> onProgress;
    };

    // A byte range of a stored file as the service answered it: 206 with its Content-Range, or
    // 200 with the whole file (a service that ignores Range).
    struct StoredRange {
        int status = 0;
        QByteArray contentRange;
        QByteArray bytes;
    };

    explicit MurvexClient(std::shared_ptr<MurvexSessionHost> session);
    MurvexClient(std::shared_ptr<MurvexSessionHost> session, Options options);
    ~MurvexClient();

    // The build's chat origin.
    static QUrl defaultBaseUrl();
    bool isConfigured() const { return !options_.baseUrl.isEmpty(); }
    const QUrl &baseUrl() const { return options_.baseUrl; }

    // Paths begin with "/api". Each returns the unwrapped payload or throws ApiException.
    QCoro::Task<QJsonValue> get(QString path, QVariantMap queryParameters = {});
    QCoro::Task<QJsonValue> post(QString path, std::optional<QJsonValue> data = std::nullopt);
    QCoro::Task<QJsonValue> patch(QString path, QJsonValue data);
    // The same verbs with a body whose members go out in the order they were added (the bodies
    // whose key order the chat service documents).
    QCoro::Task<QJsonValue> post(QString path, json::OrderedJsonObject body);
    QCoro::Task<QJsonValue> patch(QString path, json::OrderedJsonObject body);
    QCoro::Task<> del(QString path);
    // GET "/api/storage/image" with the parameters; the raw body.
    QCoro::Task<QByteArray> getBytes(QVariantMap queryParameters);
    // PUT of raw bytes to a presigned address, used as given; no bearer header.
    QCoro::Task<> putBytes(QUrl address, QByteArray bytes, QString contentType, PutOptions options = {});
    // The same PUT with the body streamed from a file, never held in memory whole. A file that
    // cannot be opened fails with ApiException "Could not read the file.".
    QCoro::Task<> putFile(QUrl address, QString path, QString contentType, PutOptions options = {});
    // GET "/api/storage/image" for the key with "Range: bytes=<first>-<last>" (both inclusive),
    // like every call: the chat token, its refresh, no redirect to another origin. Any answer but
    // a 2xx throws ApiException (a range past the end: status 416).
    QCoro::Task<StoredRange> getStorageRange(QString storageKey, qint64 first, qint64 last);

    // "exp" of a three-part token whose middle part is base64url JSON; none otherwise.
    static std::optional<QDateTime> tokenExpiry(const QString &token);
    // The body without its envelope (see the chat service's answer forms).
    static QJsonValue unwrap(const QJsonValue &body);

    // How many refreshes ran (for tests and diagnostics).
    int refreshCount() const { return refreshCount_; }

private:
    struct Call;
    QCoro::Task<MurvexHttpOutcome> perform(Call call);
    QCoro::Task<> putBody(QUrl address, QByteArray bytes, std::shared_ptr<QIODevice> device, QString contentType,
                          PutOptions options);
    QCoro::Task<bool> refresh();
    QCoro::Task<bool> runRefresh();
    QCoro::Task<> refreshEarlyIfNeeded();
    // body: the JSON text of the request body, if any.
    QCoro::Task<QJsonValue> call(QByteArray method, QString path, QVariantMap query, std::optional<QByteArray> body);
    QUrl urlFor(const QString &path, const QVariantMap &query) const;

    std::shared_ptr<MurvexSessionHost> session_;
    Options options_;
    Clock &clock_;
    std::unique_ptr<MurvexTransport> main_;
    std::unique_ptr<MurvexTransport> refresh_;
    std::unique_ptr<MurvexTransport> upload_;
    std::optional<SharedFuture<bool>> refreshInFlight_;
    int refreshCount_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek
