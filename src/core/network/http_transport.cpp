#include "core/network/http_transport.h"

#include "core/network/one_shot_body.h"
#include "core/network/reply_watchdog.h"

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
    // The body of a request that must not be sent twice; lives until the reply has gone.
    std::shared_ptr<OneShotBody> body;
    bool changesSomething = false;
    bool tooLarge = false;
    // For a request whose redirects this client follows itself (see send): what it sent, and how
    // many redirects it followed.
    HttpRequest request;
    int redirects = 0;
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

// POST, PATCH and DELETE create or change something: sent twice, they may do it twice.
bool changesSomething(const QByteArray &method)
{
    return method == "POST" || method == "PATCH" || method == "DELETE";
}

// Failures of a request that had reached the connection: the service may have received it.
bool mayHaveArrived(HttpOutcome::NoAnswer noAnswer, QNetworkReply::NetworkError error)
{
    if (noAnswer == HttpOutcome::NoAnswer::timedOut) {
        return true;
    }
    return noAnswer == HttpOutcome::NoAnswer::other && error != QNetworkReply::SslHandshakeFailedError;
}

QNetworkRequest::RedirectPolicy policyFor(HttpRedirects redirects, bool changesSomething)
{
    // Qt's SameOriginRedirectPolicy follows a redirect only when scheme, host and port are those
    // of the request, and refuses any other before anything is sent there. It would rewind the body
    // of a request that changes something, which that body refuses: such redirects are followed
    // here (followRedirect), with a new body.
    return redirects == HttpRedirects::sameOrigin && !changesSomething ? QNetworkRequest::SameOriginRedirectPolicy
                                                                       : QNetworkRequest::ManualRedirectPolicy;
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && portOf(a) == portOf(b);
}

} // namespace

HttpTransport::HttpTransport(HttpTimeouts timeouts, Clock &clock, HttpRedirects redirects, qint64 maxAnswerBytes)
    : timeouts_(timeouts), clock_(clock), redirects_(redirects), maxAnswerBytes_(maxAnswerBytes),
      manager_(std::make_unique<QNetworkAccessManager>())
{
    manager_->setAutoDeleteReplies(false);
    manager_->setRedirectPolicy(policyFor(redirects_, false));
}

HttpTransport::~HttpTransport()
{
    const auto active = std::move(active_);
    for (const auto &transmission : active) {
        QObject::disconnect(transmission->finished);
        transmission->watchdog.reset();
        if (transmission->reply) {
            transmission->reply->abort();
            if (transmission->body) {
                QObject::connect(transmission->reply, &QObject::destroyed, [body = transmission->body] { (void)body; });
            }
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
    auto transmission = std::make_shared<Transmission>();
    transmission->changesSomething = changesSomething(request.method);
    if (transmission->changesSomething && redirects_ == HttpRedirects::sameOrigin) {
        transmission->request = request;
    }
    start(transmission, request);
    return transmission->promise.future();
}

void HttpTransport::start(const std::shared_ptr<Transmission> &transmission, const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                policyFor(redirects_, transmission->changesSomething));
    if (redirects_ == HttpRedirects::sameOrigin) {
        networkRequest.setMaximumRedirectsAllowed(kMaxSameOriginRedirects);
    }

    transmission->body.reset();
    transmission->tooLarge = false;
    QNetworkReply *reply = nullptr;
    if (request.multipart) {
        std::optional<OneShotBody::Multipart> made = OneShotBody::ofMultipart(*request.multipart);
        if (!made) {
            // A file of the form cannot be read: nothing was sent.
            HttpOutcome outcome;
            outcome.noAnswer = HttpOutcome::NoAnswer::other;
            transmission->promise.trySetValue(std::move(outcome));
            return;
        }
        transmission->body = std::move(made->body);
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, made->contentType);
        networkRequest.setRawHeader("MIME-Version", "1.0");
    } else if (changesSomething(request.method)) {
        transmission->body = OneShotBody::ofBytes(request.body);
    }
    if (transmission->body) {
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, transmission->body->size());
        reply = manager_->sendCustomRequest(networkRequest, request.method, transmission->body.get());
    } else if (request.method == "GET") {
        reply = manager_->get(networkRequest);
    } else if (request.method == "PUT") {
        reply = manager_->put(networkRequest, request.body);
    } else {
        reply = manager_->sendCustomRequest(networkRequest, request.method, request.body);
    }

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
    // An answer longer than the client reads is cut off as soon as that is known.
    watchAnswerLength(reply, maxAnswerBytes_, [weak] {
        auto t = weak.lock();
        if (t && t->reply && !t->tooLarge) {
            t->tooLarge = true;
            t->reply->abort();
        }
    });
}

bool HttpTransport::followRedirect(const std::shared_ptr<Transmission> &transmission, int status)
{
    QNetworkReply *reply = transmission->reply;
    const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
    if (location.isEmpty()) {
        return false;
    }
    HttpRequest next = transmission->request;
    next.url = next.url.resolved(location);
    if (!sameOrigin(next.url, transmission->request.url) || transmission->redirects >= kMaxSameOriginRedirects) {
        return false;
    }
    // 303, and 301 or 302 of a POST, go on as a GET without a body (as Qt's own policy does).
    if (status == 303 || ((status == 301 || status == 302) && next.method == "POST")) {
        next.method = "GET";
        next.body.clear();
        next.multipart.reset();
        next.headers.removeIf([](const QPair<QByteArray, QByteArray> &header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
    }
    ++transmission->redirects;
    transmission->request = next;
    transmission->changesSomething = changesSomething(next.method);
    start(transmission, next);
    return true;
}

void HttpTransport::finish(const std::shared_ptr<Transmission> &transmission)
{
    if (active_.erase(transmission) == 0) {
        return;
    }
    transmission->watchdog->stop();
    QObject::disconnect(transmission->finished);
    QNetworkReply *reply = transmission->reply;

    if (transmission->body) {
        // The network layer may still hold the body until the reply goes.
        QObject::connect(reply, &QObject::destroyed, [body = transmission->body] { (void)body; });
    }

    HttpOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!transmission->request.method.isEmpty() && status.isValid() && !transmission->tooLarge
        && !transmission->watchdog->timedOut()) {
        const int code = status.toInt();
        if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308) {
            reply->deleteLater();
            if (!followRedirect(transmission, code)) {
                outcome.noAnswer = HttpOutcome::NoAnswer::refusedRedirect;
                transmission->promise.trySetValue(std::move(outcome));
            }
            return;
        }
    }
    if (transmission->tooLarge) {
        outcome.noAnswer = HttpOutcome::NoAnswer::tooLarge;
    } else if (transmission->watchdog->timedOut()) {
        outcome.noAnswer = HttpOutcome::NoAnswer::timedOut;
    } else if (isTransportError(reply->error()) || !status.isValid()) {
        outcome.noAnswer = reply->error() == QNetworkReply::NoError ? HttpOutcome::NoAnswer::other
                                                                     : classify(reply->error());
    } else {
        outcome.status = status.toInt();
        outcome.body = reply->readAll();
        if (const QByteArray date = QByteArrayLiteral("date"); reply->hasRawHeader(date)) {
            outcome.date = QString::fromLatin1(reply->rawHeader(date));
        }
    }
    if (transmission->changesSomething && !outcome.status && mayHaveArrived(outcome.noAnswer, reply->error())) {
        outcome.outcomeUnknown = true;
    }
    reply->deleteLater();
    transmission->promise.trySetValue(std::move(outcome));
}

} // namespace vardek
