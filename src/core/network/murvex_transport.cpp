/*
 * Turns one HTTP request into a future that is settled with either the service's answer or the
 * reason there was none; failures are values of the outcome, not exceptions. send() builds the
 * request, starts the reply and puts a Transmission into active_, which owns it until finish()
 * takes it out. The answer length limit and the cancel handle do not settle the promise
 * themselves: they set a flag and abort the reply, whose finished signal leads to finish(). There
 * the flags tell why the reply ended. Destroying the transport settles what is still active.
 */
#include "core/network/murvex_transport.h"

#include "core/network/one_shot_body.h"
#include "core/network/reply_watchdog.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vardek {

void MurvexCancelHandle::cancel()
{
    // Set before the abort, because finish() reads it to report the request as cancelled. It stays
    // set, so a handle cancelled before send() stops the request from starting.
    cancelled_ = true;
    // Taken out before it is called, so a second cancel() finds nothing left to abort.
    if (auto abort = std::exchange(abort_, nullptr)) {
        abort();
    }
}

QByteArray MurvexHttpOutcome::header(const QByteArray &name) const
{
    // The first match wins when a name occurs more than once. An absent header and one with an
    // empty value look the same to the caller.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// The state of one request between send() and finish(). The callbacks tied to the reply hold it
// only weakly, so leaving active_ is what lets it go.
struct MurvexTransport::Transmission {
    QPointer<QNetworkReply> reply;
    SharedPromise<MurvexHttpOutcome> promise;
    std::unique_ptr<ReplyWatchdog> watchdog;
    QMetaObject::Connection finished;
    std::chrono::milliseconds sendLimit{0};
    std::shared_ptr<MurvexCancelHandle> cancel;
    // The network manager reads from a raw pointer and does not own the device, so this reference
    // keeps it alive while the request runs.
    std::shared_ptr<QIODevice> bodyDevice;
    // True for POST, PATCH and DELETE. When such a request fails, the service may already have
    // acted on it, which finish() reports as outcomeUnknown. PUT does not count.
    bool changesSomething = false;
    bool tooLarge = false;
};

namespace {

// An aborted reply ends with OperationCanceledError whatever caused the abort, so finish() checks
// its own flags before it asks here.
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
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return MurvexHttpOutcome::NoAnswer::redirected;
    default:
        return MurvexHttpOutcome::NoAnswer::other;
    }
}

// Qt numbers its errors by layer: network and proxy errors lie below ContentAccessDenied (201),
// errors taken from an HTTP status start there. A 404 gives ContentNotFoundError (203), so it
// counts as an answer and keeps its status and body.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

MurvexTransport::MurvexTransport(MurvexTimeouts timeouts, Clock &clock)
    : timeouts_(timeouts), clock_(clock), manager_(std::make_unique<QNetworkAccessManager>())
{
    // finish() and the destructor still use the reply after it has finished, and delete it
    // themselves.
    manager_->setAutoDeleteReplies(false);
    // Credentials and bodies never follow a redirect to another origin.
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

MurvexTransport::~MurvexTransport()
{
    const auto active = std::move(active_);
    for (const auto &t : active) {
        // abort() emits finished at once; without this disconnect, finish() would run in the
        // middle of the destruction.
        QObject::disconnect(t->finished);
        t->watchdog.reset();
        if (t->reply) {
            t->reply->abort();
            t->reply->deleteLater();
        }
        // Settled from the event loop, so that no waiter resumes inside this destructor. The
        // lambda holds its own copy of the promise because the transport is gone by then.
        QTimer::singleShot(0, [promise = t->promise]() mutable {
            MurvexHttpOutcome outcome;
            outcome.noAnswer = MurvexHttpOutcome::NoAnswer::other;
            outcome.errorText = QStringLiteral("The chat client was closed.");
            promise.trySetValue(std::move(outcome));
        });
    }
}

SharedFuture<MurvexHttpOutcome> MurvexTransport::send(const MurvexHttpRequest &request,
                                                     std::shared_ptr<MurvexCancelHandle> cancel)
{
    auto t = std::make_shared<Transmission>();
    t->cancel = cancel;
    t->sendLimit = request.sendTimeout.value_or(timeouts_.send);
    // Cancelled beforehand: no reply is created, nothing enters active_ and the returned future is
    // already settled.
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
    // With both set to Manual, no stored cookie is sent and none from an answer is kept, so one
    // answer cannot affect a later request through the cookie jar.
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QNetworkReply *reply = nullptr;
    t->changesSomething = request.method == "POST" || request.method == "PATCH" || request.method == "DELETE";
    if (request.method == "GET") {
        reply = manager_->get(networkRequest);
    } else if (t->changesSomething) {
        // Never sent twice by the network layer (core/network/one_shot_body.h).
        std::shared_ptr<OneShotBody> body = OneShotBody::ofBytes(request.body);
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        t->bodyDevice = body;
        reply = manager_->sendCustomRequest(networkRequest, request.method, body.get());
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
    // A request without a body, such as a GET or an empty POST, starts the watchdog in its
    // receiving phase.
    const bool hasBody = !request.body.isEmpty() || (request.bodyDevice && request.bodyDevice->size() > 0);
    t->watchdog = std::make_unique<ReplyWatchdog>(
        reply, clock_, ReplyPhaseLimits{timeouts_.connect, t->sendLimit, timeouts_.receive},
        hasBody ? ReplyWatchdog::Start::sending : ReplyWatchdog::Start::receiving, hasBody, request.onProgress);
    // Weak, so that the reply's connections do not keep the Transmission alive. A signal that
    // comes after it has left active_ does nothing.
    std::weak_ptr<Transmission> weak = t;
    t->finished = QObject::connect(reply, &QNetworkReply::finished, [this, weak] {
        if (auto t = weak.lock()) {
            finish(t);
        }
    });
    if (request.maxAnswerBytes) {
        // An answer longer than the request reads is cut off as soon as that is known.
        watchAnswerLength(reply, *request.maxAnswerBytes, [weak] {
            auto t = weak.lock();
            if (t && t->reply && !t->tooLarge) {
                // Must be set before abort(), which runs finish() before it returns.
                t->tooLarge = true;
                t->reply->abort();
            }
        });
    }
    // A handle has room for one abort operation, so it should serve one running request at a time:
    // a second send() with it would replace the first one's.
    if (cancel) {
        QPointer<QNetworkReply> guarded = reply;
        cancel->abort_ = [guarded] {
            if (guarded) {
                // Queued, so that cancel() returns first and finish() does not run inside the
                // caller's code.
                QMetaObject::invokeMethod(guarded.data(), &QNetworkReply::abort, Qt::QueuedConnection);
            }
        };
    }
    return t->promise.future();
}

void MurvexTransport::finish(const std::shared_ptr<Transmission> &t)
{
    // Whoever erases the entry settles the request; a repeated call stops here. The caller's
    // reference keeps the Transmission alive after the erase.
    if (active_.erase(t) == 0) {
        return;
    }
    t->watchdog->stop();
    QObject::disconnect(t->finished);
    if (t->cancel) {
        t->cancel->abort_ = nullptr;
    }
    QNetworkReply *reply = t->reply;
    MurvexHttpOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The order decides what is reported when several things happened: too large, then timed out,
    // then cancelled. A cancelled request is reported as cancelled even if its answer arrived
    // before the queued abort.
    if (t->tooLarge) {
        outcome.noAnswer = MurvexHttpOutcome::NoAnswer::tooLarge;
        outcome.errorText = QStringLiteral("The service's answer was too large to read.");
    } else if (t->watchdog->timedOut()) {
        outcome.noAnswer = MurvexHttpOutcome::NoAnswer::timedOut;
        outcome.errorText = QStringLiteral("The chat service did not answer in time.");
        outcome.outcomeUnknown = t->changesSomething;
    } else if (t->cancel && t->cancel->isCancelled()) {
        outcome.noAnswer = MurvexHttpOutcome::NoAnswer::cancelled;
    } else if (isTransportError(reply->error()) || !status.isValid()) {
        outcome.noAnswer = reply->error() == QNetworkReply::NoError ? MurvexHttpOutcome::NoAnswer::other
                                                                     : classify(reply->error());
        // Qt's own words ("Insecure redirect") say nothing to the user.
        outcome.errorText = outcome.noAnswer == MurvexHttpOutcome::NoAnswer::redirected
                                ? QStringLiteral("The chat service answered with a redirect to another address, which the "
                                                 "app does not follow.")
                                : reply->errorString();
        // A connection lost in the middle of a POST falls under other, so the outcome is unknown.
        // A refused connection or a failed TLS handshake ends before the request is sent, so
        // nothing can have changed.
        outcome.outcomeUnknown = t->changesSomething && outcome.noAnswer == MurvexHttpOutcome::NoAnswer::other
                                 && reply->error() != QNetworkReply::SslHandshakeFailedError;
    } else {
        // Any status arrives here, also 404 or 500; judging it is left to the caller.
        outcome.status = status.toInt();
        outcome.body = reply->readAll();
        if (const QByteArray date = QByteArrayLiteral("date"); reply->hasRawHeader(date)) {
            outcome.date = QString::fromLatin1(reply->rawHeader(date));
        }
        outcome.headers = reply->rawHeaderPairs();
    }
    if (t->bodyDevice) {
        // The network layer may still hold the body until the reply goes.
        QObject::connect(reply, &QObject::destroyed, [device = t->bodyDevice] { (void)device; });
    }
    // Not deleted directly, because this code runs inside a signal of the reply.
    reply->deleteLater();
    // Settled last, when neither active_ nor the cancel handle refers to the request any more.
    t->promise.trySetValue(std::move(outcome));
}

} // namespace vardek
