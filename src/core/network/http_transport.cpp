#include "core/network/http_transport.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace vardek {

struct HttpTransport::Transmission {
    enum class Phase { connecting, sending, receiving };

    QPointer<QNetworkReply> reply;
    SharedPromise<HttpOutcome> promise;
    std::unique_ptr<TimerHandle> timer;
    // When the current phase's limit runs out (milliseconds since the epoch, on the clock).
    // Progress only moves it; the timer checks it when it fires.
    qint64 deadline = 0;
    QList<QMetaObject::Connection> connections;
    Phase phase = Phase::receiving;
    bool timedOut = false;
};

namespace {

HttpOutcome::NoAnswer classify(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return HttpOutcome::NoAnswer::timedOut;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return HttpOutcome::NoAnswer::refusedRedirect;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpOutcome::NoAnswer::noConnection;
    default:
        return HttpOutcome::NoAnswer::other;
    }
}

// Errors of the connection itself (as opposed to an HTTP status outside 2xx): whatever arrived
// before them is not a complete answer.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

constexpr int kMaxSameOriginRedirects = 5;

QNetworkRequest::RedirectPolicy policyFor(HttpRedirects redirects)
{
    // Qt's SameOriginRedirectPolicy follows a redirect only when scheme, host and port are those
    // of the request, and refuses any other before anything is sent there.
    return redirects == HttpRedirects::sameOrigin ? QNetworkRequest::SameOriginRedirectPolicy
                                                  : QNetworkRequest::ManualRedirectPolicy;
}

} // namespace

HttpTransport::HttpTransport(HttpTimeouts timeouts, Clock &clock, HttpRedirects redirects)
    : timeouts_(timeouts), clock_(clock), redirects_(redirects), manager_(std::make_unique<QNetworkAccessManager>())
{
    manager_->setAutoDeleteReplies(false);
    manager_->setRedirectPolicy(policyFor(redirects_));
}

HttpTransport::~HttpTransport()
{
    const auto active = std::move(active_);
    for (const auto &transmission : active) {
        for (const auto &connection : transmission->connections) {
            QObject::disconnect(connection);
        }
        transmission->timer.reset();
        if (transmission->reply) {
            transmission->reply->abort();
        }
        // Awaiting callers resume from the event loop, not inside this destructor.
        QTimer::singleShot(0, [promise = transmission->promise]() mutable {
            HttpOutcome outcome;
            outcome.noAnswer = HttpOutcome::NoAnswer::other;
            promise.trySetValue(std::move(outcome));
        });
    }
}

void HttpTransport::arm(const std::shared_ptr<Transmission> &transmission, std::chrono::milliseconds limit)
{
    transmission->deadline = clock_.nowUtc().toMSecsSinceEpoch() + limit.count();
    if (!transmission->timer) {
        schedule(transmission, limit);
    }
}

void HttpTransport::schedule(const std::shared_ptr<Transmission> &transmission, std::chrono::milliseconds delay)
{
    std::weak_ptr<Transmission> weak = transmission;
    transmission->timer = clock_.schedule(delay, [this, weak] {
        auto t = weak.lock();
        if (!t || !t->reply) {
            return;
        }
        const qint64 left = t->deadline - clock_.nowUtc().toMSecsSinceEpoch();
        // Leave this timer's callback before replacing or aborting anything.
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

SharedFuture<HttpOutcome> HttpTransport::send(const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policyFor(redirects_));
    if (redirects_ == HttpRedirects::sameOrigin) {
        networkRequest.setMaximumRedirectsAllowed(kMaxSameOriginRedirects);
    }

    QNetworkReply *reply = nullptr;
    if (request.multipart) {
        QHttpMultiPart *body = request.multipart->toHttpMultiPart(nullptr);
        reply = manager_->sendCustomRequest(networkRequest, request.method, body);
        body->setParent(reply);
    } else if (request.method == "GET") {
        reply = manager_->get(networkRequest);
    } else if (request.method == "POST") {
        reply = manager_->post(networkRequest, request.body);
    } else if (request.method == "PUT") {
        reply = manager_->put(networkRequest, request.body);
    } else {
        reply = manager_->sendCustomRequest(networkRequest, request.method, request.body);
    }

    auto transmission = std::make_shared<Transmission>();
    transmission->reply = reply;
    active_.insert(transmission);
    // Until something tells otherwise, the request waits for its answer.
    transmission->phase = Transmission::Phase::receiving;
    arm(transmission, timeouts_.receive);

    using Phase = Transmission::Phase;
    std::weak_ptr<Transmission> weak = transmission;
    // Moves to a phase and starts its limit again.
    auto progress = [this, weak](Phase phase) {
        if (auto t = weak.lock()) {
            t->phase = phase;
            const auto limit = phase == Phase::connecting ? timeouts_.connect
                               : phase == Phase::sending  ? timeouts_.send
                                                          : timeouts_.receive;
            arm(t, limit);
        }
    };
    const bool hasBody = request.multipart || !request.body.isEmpty();
    auto &connections = transmission->connections;
    // Only a TLS connection says when it has been made (the handshake is done); a plain one
    // (loopback only) is made at once or refused at once, so it needs no limit of its own.
    if (request.url.scheme() == QLatin1String("https")) {
        connections << QObject::connect(reply, &QNetworkReply::socketStartedConnecting,
                                        [progress] { progress(Phase::connecting); });
        connections << QObject::connect(reply, &QNetworkReply::encrypted, [progress, weak, hasBody] {
            if (auto t = weak.lock(); t && t->phase == Phase::connecting) {
                progress(hasBody ? Phase::sending : Phase::receiving);
            }
        });
    }
    connections << QObject::connect(reply, &QNetworkReply::uploadProgress, [progress, weak](qint64 sent, qint64 total) {
        auto t = weak.lock();
        if (!t || sent <= 0) {
            return;
        }
        // Every piece of the body that leaves starts the send limit again; once all of it has
        // left, the answer is awaited.
        progress(total > 0 && sent >= total ? Phase::receiving : Phase::sending);
    });
    connections << QObject::connect(reply, &QNetworkReply::metaDataChanged, [progress] { progress(Phase::receiving); });
    connections << QObject::connect(reply, &QNetworkReply::downloadProgress,
                                    [progress](qint64, qint64) { progress(Phase::receiving); });
    connections << QObject::connect(reply, &QNetworkReply::finished, [this, weak] {
        if (auto t = weak.lock()) {
            finish(t);
        }
    });
    return transmission->promise.future();
}

void HttpTransport::finish(const std::shared_ptr<Transmission> &transmission)
{
    if (active_.erase(transmission) == 0) {
        return;
    }
    transmission->timer.reset();
    for (const auto &connection : transmission->connections) {
        QObject::disconnect(connection);
    }
    QNetworkReply *reply = transmission->reply;

    HttpOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (transmission->timedOut) {
        outcome.noAnswer = HttpOutcome::NoAnswer::timedOut;
    } else if (isTransportError(reply->error()) || !status.isValid()) {
        outcome.noAnswer = reply->error() == QNetworkReply::NoError ? HttpOutcome::NoAnswer::other
                                                                     : classify(reply->error());
    } else {
        outcome.status = status.toInt();
        outcome.body = reply->readAll();
        if (reply->hasRawHeader("date")) {
            outcome.date = QString::fromLatin1(reply->rawHeader("date"));
        }
    }
    reply->deleteLater();
    transmission->promise.trySetValue(std::move(outcome));
}

} // namespace vardek
