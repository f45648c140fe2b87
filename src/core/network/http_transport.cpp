#include "core/network/http_transport.h"

#include "core/network/reply_watchdog.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace vardek {

struct HttpTransport::Transmission {
    QPointer<QNetworkReply> reply;
    SharedPromise<HttpOutcome> promise;
    std::unique_ptr<ReplyWatchdog> watchdog;
    QMetaObject::Connection finished;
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
        QObject::disconnect(transmission->finished);
        transmission->watchdog.reset();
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
    const bool hasBody = request.multipart || !request.body.isEmpty();
    transmission->watchdog = std::make_unique<ReplyWatchdog>(
        reply, clock_, ReplyPhaseLimits{timeouts_.connect, timeouts_.send, timeouts_.receive},
        ReplyWatchdog::Start::receiving, hasBody);
    std::weak_ptr<Transmission> weak = transmission;
    transmission->finished = QObject::connect(reply, &QNetworkReply::finished, [this, weak] {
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
    transmission->watchdog->stop();
    QObject::disconnect(transmission->finished);
    QNetworkReply *reply = transmission->reply;

    HttpOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (transmission->watchdog->timedOut()) {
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
