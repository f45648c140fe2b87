#pragma once

// One HTTP client of the chat service: its own QNetworkAccessManager, the three time limits of
// the chat transports (a connect limit of its own, then send and receive limits), a redirect
// policy that never follows to another origin, upload progress and cancellation. It reports what
// happened and leaves the meaning to MurvexClient.

#include "core/async/clock.h"
#include "core/async/shared_future.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

class QIODevice;
class QNetworkAccessManager;

namespace vardek {

struct MurvexTimeouts {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds send{30000};
    std::chrono::milliseconds receive{30000};
};

struct MurvexHttpRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A body read from this device instead of `body` (an upload streamed from a file); kept open
    // until the request ends. Its size goes out as Content-Length.
    std::shared_ptr<QIODevice> bodyDevice;
    // Replaces the transport's send limit for this request.
    std::optional<std::chrono::milliseconds> sendTimeout;
    // Bytes sent, bytes in all.
    std::function<void(qint64, qint64)> onProgress;
};

struct MurvexHttpOutcome {
    // redirected: the answer sent the request to another origin, where it never went.
    enum class NoAnswer { none, timedOut, noConnection, cancelled, redirected, other };

    std::optional<int> status;
    NoAnswer noAnswer = NoAnswer::none;
    QByteArray body;
    std::optional<QString> date;
    // The answer's headers, as they came.
    QList<QPair<QByteArray, QByteArray>> headers;
    // The network layer's description of a failure without an answer.
    QString errorText;

    bool succeeded() const { return status && *status >= 200 && *status <= 299; }
    // The value of a header of the answer (names compared without case); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// Cancels the request it was given to; safe to call at any time, also after the end.
class MurvexCancelHandle {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }

private:
    friend class MurvexTransport;
    bool cancelled_ = false;
    std::function<void()> abort_;
};

class MurvexTransport {
public:
    MurvexTransport(MurvexTimeouts timeouts, Clock &clock);
    ~MurvexTransport();
    MurvexTransport(const MurvexTransport &) = delete;
    MurvexTransport &operator=(const MurvexTransport &) = delete;

    SharedFuture<MurvexHttpOutcome> send(const MurvexHttpRequest &request,
                                         std::shared_ptr<MurvexCancelHandle> cancel = nullptr);

private:
    struct Transmission;
    void finish(const std::shared_ptr<Transmission> &t);

    MurvexTimeouts timeouts_;
    Clock &clock_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::unordered_set<std::shared_ptr<Transmission>> active_;
};

} // namespace vardek
