#include "core/network/murvex_transport.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace vardek {

void MurvexCancelHandle::cancel()
{
    cancelled_ = true;
    if (auto abort = std::exchange(abort_, nullptr)) {
        abort();
    }
}

struct MurvexTransport::Transmission {
    enum class Phase { connecting, sending, receiving };
    QPointer<QNetworkReply> reply;
    SharedPromise<MurvexHttpOutcome> promise;
    std::unique_ptr<TimerHandle> timer;
    qint64 deadline = 0;
    QList<QMetaObject::Connection> connections;
    Phase phase = Phase::receiving;
    std::chrono::milliseconds sendLimit{0};
    bool timedOut = false;
    std::shared_ptr<MurvexCancelHandle> cancel;
    std::shared_ptr<QIODevice> bodyDevice;
};

namespace {

MurvexHttpOutcome::NoAnswer classify(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return MurvexHttpOutcome::NoAnswer::timedOut;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return MurvexHttpOutcome::NoAnswer::noConnection;
    case QNetworkReply::OperationCanceledError:
        return MurvexHttpOutcome::NoAnswer::cancelled;
    default:
        return MurvexHttpOutcome::NoAnswer::other;
    }
}

bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

MurvexTransport::MurvexTransport(MurvexTimeouts timeouts, Clock &clock)
    : timeouts_(timeouts), clock_(clock), manager_(std::make_unique<QNetworkAccessManager>())
{
    manager_->setAutoDeleteReplies(false);
    // Credentials and bodies never follow a redirect to another origin.
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

MurvexTransport::~MurvexTransport()
{
    const auto active = std::move(active_);
    for (const auto &t : active) {
        for (const auto &connection : t->connections) {
            QObject::disconnect(connection);
        }
        t->timer.reset();
        if (t->reply) {
            t->reply->abort();
            t->reply->deleteLater();
        }
        QTimer::singleShot(0, [promise = t->promise]() mutable {
            MurvexHttpOutcome outcome;
            outcome.noAnswer = MurvexHttpOutcome::NoAnswer::other;
            outcome.errorText = QStringLiteral("The chat client was closed.");
            promise.trySetValue(std::move(outcome));
        });
    }
}

void MurvexTransport::arm(const std::shared_ptr<Transmission> &t, std::chrono::milliseconds limit)
{
    t->deadline = clock_.nowUtc().toMSecsSinceEpoch() + limit.count();
    if (!t->timer) {
        schedule(t, limit);
    }
}

void MurvexTransport::schedule(const std::shared_ptr<Transmission> &t, std::chrono::milliseconds delay)
{
    std::weak_ptr<Transmission> weak = t;
    t->timer = clock_.schedule(delay, [this, weak] {
        auto t = weak.lock();
        if (!t || !t->reply) {
            return;
        }
        const qint64 left = t->deadline - clock_.nowUtc().toMSecsSinceEpoch();
        if (left > 0) {
            QMetaObject::invokeMethod(t->reply.data(), [this, weak, left] {
                if (auto t = weak.lock()) {
                    schedule(t, std::chrono::milliseconds(left));
                }
            }, Qt::QueuedConnection);
            return;
        }
        t->timedOut = true;
        QMetaObject::invokeMethod(t->reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
}

SharedFuture<MurvexHttpOutcome> MurvexTransport::send(const MurvexHttpRequest &request,
                                                     std::shared_ptr<MurvexCancelHandle> cancel)
{
    auto t = std::make_shared<Transmission>();
    t->cancel = cancel;
    t->sendLimit = request.sendTimeout.value_or(timeouts_.send);
    if (cancel && cancel->isCancelled()) {
        MurvexHttpOutcome outcome;
        outcome.noAnswer = MurvexHttpOutcome::NoAnswer::cancelled;
        t->promise.trySetValue(std::move(outcome));
        return t->promise.future();
    }

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QNetworkReply *reply = nullptr;
    if (request.method == "GET") {
        reply = manager_->get(networkRequest);
    } else if (request.method == "POST") {
        reply = manager_->post(networkRequest, request.body);
    } else if (request.method == "PUT" && request.bodyDevice) {
        t->bodyDevice = request.bodyDevice;
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.bodyDevice->size());
        reply = manager_->put(networkRequest, request.bodyDevice.get());
    } else if (request.method == "PUT") {
        reply = manager_->put(networkRequest, request.body);
    } else {
        reply = manager_->sendCustomRequest(networkRequest, request.method, request.body);
    }
    t->reply = reply;
    active_.insert(t);
    arm(t, timeouts_.receive);

    using Phase = Transmission::Phase;
    std::weak_ptr<Transmission> weak = t;
    auto progress = [this, weak](Phase phase) {
        if (auto t = weak.lock()) {
            t->phase = phase;
            arm(t, phase == Phase::connecting ? timeouts_.connect
                   : phase == Phase::sending  ? t->sendLimit
                                              : timeouts_.receive);
        }
    };
    const bool hasBody = !request.body.isEmpty() || (request.bodyDevice && request.bodyDevice->size() > 0);
    if (hasBody) {
        progress(Phase::sending);
    }
    auto &c = t->connections;
    if (request.url.scheme() == QLatin1String("https")) {
        // Our own connect limit: from the start of the connection until its handshake is done.
        c << QObject::connect(reply, &QNetworkReply::socketStartedConnecting, [progress] { progress(Phase::connecting); });
        c << QObject::connect(reply, &QNetworkReply::encrypted, [progress, weak, hasBody] {
            if (auto t = weak.lock(); t && t->phase == Phase::connecting) {
                progress(hasBody ? Phase::sending : Phase::receiving);
            }
        });
    }
    auto onProgress = request.onProgress;
    c << QObject::connect(reply, &QNetworkReply::uploadProgress, [progress, weak, onProgress](qint64 sent, qint64 total) {
        if (!weak.lock()) {
            return;
        }
        if (onProgress && sent > 0) {
            onProgress(sent, total);
        }
        if (sent > 0) {
            progress(total > 0 && sent >= total ? Phase::receiving : Phase::sending);
        }
    });
    c << QObject::connect(reply, &QNetworkReply::metaDataChanged, [progress] { progress(Phase::receiving); });
    c << QObject::connect(reply, &QNetworkReply::downloadProgress, [progress](qint64, qint64) { progress(Phase::receiving); });
    c << QObject::connect(reply, &QNetworkReply::finished, [this, weak] {
        if (auto t = weak.lock()) {
            finish(t);
        }
    });
    if (cancel) {
        QPointer<QNetworkReply> guarded = reply;
        cancel->abort_ = [guarded] {
            if (guarded) {
                QMetaObject::invokeMethod(guarded.data(), &QNetworkReply::abort, Qt::QueuedConnection);
            }
        };
    }
    return t->promise.future();
}

void MurvexTransport::finish(const std::shared_ptr<Transmission> &t)
{
    if (active_.erase(t) == 0) {
        return;
    }
    t->timer.reset();
    for (const auto &connection : t->connections) {
        QObject::disconnect(connection);
    }
    if (t->cancel) {
        t->cancel->abort_ = nullptr;
    }
    QNetworkReply *reply = t->reply;
    MurvexHttpOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (t->timedOut) {
        outcome.noAnswer = MurvexHttpOutcome::NoAnswer::timedOut;
        outcome.errorText = QStringLiteral("The chat service did not answer in time.");
    } else if (t->cancel && t->cancel->isCancelled()) {
        outcome.noAnswer = MurvexHttpOutcome::NoAnswer::cancelled;
    } else if (isTransportError(reply->error()) || !status.isValid()) {
        outcome.noAnswer = reply->error() == QNetworkReply::NoError ? MurvexHttpOutcome::NoAnswer::other
                                                                     : classify(reply->error());
        outcome.errorText = reply->errorString();
    } else {
        outcome.status = status.toInt();
        outcome.body = reply->readAll();
        if (reply->hasRawHeader("date")) {
            outcome.date = QString::fromLatin1(reply->rawHeader("date"));
        }
    }
    if (t->bodyDevice) {
        // The network layer may still hold the body until the reply goes.
        QObject::connect(reply, &QObject::destroyed, [device = t->bodyDevice] { (void)device; });
    }
    reply->deleteLater();
    t->promise.trySetValue(std::move(outcome));
}

} // namespace vardek
