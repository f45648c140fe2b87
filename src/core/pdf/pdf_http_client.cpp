#include "core/pdf/pdf_http_client.h"

#include "core/async/shared_future.h"
#include "core/pdf/pdf_address.h"
#include "core/pdf/pdf_errors.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace vardek {

struct PdfHttpClient::Exchange {
    QPointer<QNetworkReply> reply;
    QList<QMetaObject::Connection> connections;
    SharedPromise<void> head;
    std::unique_ptr<TimerHandle> headTimer;
    bool headArrived = false;
    bool finished = false;
    // Set when this side stopped the transfer on purpose (enough bytes, the answer dropped):
    // the abort that follows is no failure.
    bool stoppedByReader = false;
    bool closedByClient = false;
    std::exception_ptr failure;
    // The body reader's pump, called on every new piece of the body and at the end.
    std::function<void()> onData;
    std::shared_ptr<qint64> bytesReceived;

    // Stops the transfer from the event loop (never inside the reply's own signal). A reply
    // whose body has come whole has ended on the network thread by then, so its connection
    // stays in the pool for the next request.
    void stop()
    {
        stoppedByReader = true;
        if (reply && !finished) {
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        }
    }

    QByteArray takeAvailable()
    {
        if (!reply || !reply->isOpen()) {
            return {};
        }
        QByteArray chunk = reply->readAll();
        *bytesReceived += chunk.size();
        return chunk;
    }
};

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors of the connection itself, as opposed to an HTTP status outside 2xx.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QString timeoutText(std::chrono::milliseconds timeout)
{
    return QStringLiteral("PDF request timed out after %1 ms.").arg(timeout.count());
}

} // namespace

PdfHttpClient::PdfHttpClient(Clock &clock, QString legacySiteOrigin)
    : clock_(clock), legacySiteOrigin_(std::move(legacySiteOrigin)), manager_(new QNetworkAccessManager)
{
    manager_->setAutoDeleteReplies(false);
    // Redirects are followed in send(), which decides what goes along.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

PdfHttpClient::~PdfHttpClient()
{
    close();
}

void PdfHttpClient::close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    const auto live = std::move(live_);
    live_.clear();
    for (const auto &exchange : live) {
        exchange->closedByClient = true;
        exchange->headTimer.reset();
        if (!exchange->failure) {
            exchange->failure = std::make_exception_ptr(PdfClientClosedError());
        }
        if (exchange->reply && !exchange->finished) {
            QNetworkReply *reply = exchange->reply;
            for (const auto &connection : exchange->connections) {
                QObject::disconnect(connection);
            }
            exchange->finished = true;
            reply->abort();
            reply->deleteLater();
        }
        // Waiting readers resume from the event loop, not inside close().
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [exchange] {
                exchange->head.trySetException(exchange->failure);
                if (exchange->onData) {
                    exchange->onData();
                }
            },
            Qt::QueuedConnection);
    }
    // Dropping the manager closes its pooled connections.
    manager_->deleteLater();
    manager_ = nullptr;
}

QCoro::Task<std::shared_ptr<PdfHttpAnswer>> PdfHttpClient::send(QByteArray method, QUrl url, PdfHeaders headers,
                                                                 std::optional<QByteArray> range,
                                                                 std::chrono::milliseconds timeout)
{
    const QUrl first = url;
    QUrl current = url;
    for (int hops = 0;; ++hops) {
        if (!isAllowedDocumentAddress(current, legacySiteOrigin_)) {
            throw PdfAddressError(QStringLiteral("The document address is not allowed: only https addresses are read."));
        }
        PdfHeaders sent = isSameDocumentOrigin(current, first) ? headers : PdfHeaders();
        std::shared_ptr<PdfHttpAnswer> answer = co_await sendOnce(method, current, sent, range, timeout);
        if (!isRedirect(answer->status())) {
            co_return answer;
        }
        const QByteArray location = answer->header("location");
        if (location.isEmpty()) {
            throw PdfConnectionError(QStringLiteral("The document server redirected without a location."));
        }
        if (hops == kMaxRedirects) {
            throw PdfConnectionError(QStringLiteral("The document server redirected too often."));
        }
        current = current.resolved(QUrl::fromEncoded(location));
        if (answer->status() == 303 && method != "HEAD") {
            method = "GET";
        }
    }
}

QCoro::Task<std::shared_ptr<PdfHttpAnswer>> PdfHttpClient::sendOnce(QByteArray method, QUrl url, PdfHeaders headers,
                                                                     std::optional<QByteArray> range,
                                                                     std::chrono::milliseconds timeout)
{
    if (closed_) {
        throw PdfClientClosedError();
    }
    QNetworkRequest request(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        request.setRawHeader(it.key(), it.value());
    }
    if (range) {
        request.setRawHeader("Range", *range);
    }
    // Byte offsets are offsets of the file itself, never of a compressed form of it.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QNetworkReply *reply = method == "HEAD" ? manager_->head(request)
                           : method == "GET" ? manager_->get(request)
                                             : manager_->sendCustomRequest(request, method);
    ++requestCount_;

    auto exchange = std::make_shared<Exchange>();
    exchange->reply = reply;
    exchange->bytesReceived = bytesReceived_;
    live_.insert(exchange);

    std::weak_ptr<Exchange> weak = exchange;
    auto headCame = [weak] {
        auto ex = weak.lock();
        if (!ex || ex->headArrived || !ex->reply) {
            return;
        }
        if (!ex->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            return;
        }
        ex->headArrived = true;
        ex->headTimer.reset();
        ex->head.trySetValue();
    };
    exchange->connections << QObject::connect(reply, &QNetworkReply::metaDataChanged, headCame);
    exchange->connections << QObject::connect(reply, &QNetworkReply::readyRead, [weak] {
        auto ex = weak.lock();
        if (ex && ex->onData) {
            ex->onData();
        }
    });
    exchange->connections << QObject::connect(reply, &QNetworkReply::finished, [this, weak, headCame] {
        auto ex = weak.lock();
        if (!ex) {
            return;
        }
        live_.erase(ex);
        ex->finished = true;
        ex->headTimer.reset();
        QNetworkReply *r = ex->reply;
        const QNetworkReply::NetworkError error = r->error();
        if (!ex->failure && !ex->stoppedByReader && isTransportError(error)) {
            ex->failure = std::make_exception_ptr(
                PdfConnectionError(QStringLiteral("The document connection failed (%1).").arg(r->errorString())));
        }
        headCame();
        if (!ex->headArrived) {
            ex->head.trySetException(ex->failure ? ex->failure
                                                 : std::make_exception_ptr(PdfConnectionError(
                                                       QStringLiteral("The document server sent no answer."))));
        }
        r->deleteLater();
        if (ex->onData) {
            ex->onData();
        }
    });
    exchange->headTimer = clock_.schedule(timeout, [weak, timeout] {
        auto ex = weak.lock();
        if (!ex || ex->headArrived) {
            return;
        }
        ex->failure = std::make_exception_ptr(PdfTimeoutError(timeoutText(timeout), timeout));
        ex->head.trySetException(ex->failure);
        ex->stop();
    });

    Clock *clock = &clock_;
    const SharedFuture<void> head = exchange->head.future();
    co_await head;

    std::shared_ptr<PdfHttpAnswer> answer(new PdfHttpAnswer);
    answer->exchange_ = exchange;
    answer->clock_ = clock;
    if (exchange->reply) {
        answer->status_ = exchange->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer->headers_ = exchange->reply->rawHeaderPairs();
        const QVariant length = exchange->reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            answer->transportLength_ = length.toLongLong();
        }
    }
    co_return answer;
}

PdfHttpAnswer::~PdfHttpAnswer()
{
    if (exchange_ && !exchange_->finished) {
        exchange_->onData = nullptr;
        exchange_->stop();
    }
}

QByteArray PdfHttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers_) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

std::optional<qint64> PdfHttpAnswer::declaredLength() const
{
    if (transportLength_ && *transportLength_ > 0) {
        return transportLength_;
    }
    bool ok = false;
    const QByteArray text = header("content-length").trimmed();
    const qint64 value = text.toLongLong(&ok);
    if (text.isEmpty() || !ok) {
        return std::nullopt;
    }
    return value;
}

QCoro::Task<QByteArray> PdfHttpAnswer::readBounded(qint64 expected, std::chrono::milliseconds timeout)
{
    const std::shared_ptr<PdfHttpClient::Exchange> ex = exchange_;
    SharedPromise<QByteArray> promise;
    auto held = std::make_shared<QByteArray>();
    const auto timer = clock_->schedule(timeout, [ex, held, expected, timeout, promise]() mutable {
        if (promise.isDone()) {
            return;
        }
        ex->onData = nullptr;
        ex->stop();
        promise.trySetException(std::make_exception_ptr(PdfTimeoutError(
            QStringLiteral("PDF range body stalled after %1 of %2 bytes").arg(held->size()).arg(expected), timeout)));
    });
    std::weak_ptr<PdfHttpClient::Exchange> weak = ex;
    ex->onData = [weak, held, expected, promise]() mutable {
        auto e = weak.lock();
        if (!e || promise.isDone()) {
            return;
        }
        const QByteArray chunk = e->takeAvailable();
        if (!chunk.isEmpty()) {
            const qint64 missing = expected - held->size();
            if (held->isEmpty() && chunk.size() <= missing) {
                // The first piece is kept as it came (no copy); later ones are appended to room
                // for the whole body, made once.
                *held = chunk;
            } else if (missing > 0) {
                if (held->capacity() < expected) {
                    held->reserve(expected);
                }
                held->append(chunk.constData(), std::min<qint64>(missing, chunk.size()));
            }
            if (held->size() >= expected) {
                e->onData = nullptr;
                e->stop();
                promise.trySetValue(*held);
                return;
            }
        }
        if (e->finished) {
            e->onData = nullptr;
            if (e->failure && !e->stoppedByReader) {
                promise.trySetException(e->failure);
            } else if (e->closedByClient) {
                promise.trySetException(std::make_exception_ptr(PdfClientClosedError()));
            } else {
                promise.trySetValue(*held);
            }
        }
    };
    if (expected <= 0) {
        ex->onData = nullptr;
        ex->stop();
        promise.trySetValue(QByteArray());
    } else {
        ex->onData();
    }
    const SharedFuture<QByteArray> result = promise.future();
    co_return co_await result;
}

QCoro::Task<> PdfHttpAnswer::drain()
{
    const std::shared_ptr<PdfHttpClient::Exchange> ex = exchange_;
    SharedPromise<void> promise;
    std::weak_ptr<PdfHttpClient::Exchange> weak = ex;
    ex->onData = [weak, promise]() mutable {
        auto e = weak.lock();
        if (!e || promise.isDone()) {
            return;
        }
        e->takeAvailable();
        if (e->finished) {
            e->onData = nullptr;
            if (e->failure && !e->stoppedByReader) {
                promise.trySetException(e->failure);
            } else {
                promise.trySetValue();
            }
        }
    };
    ex->onData();
    const SharedFuture<void> done = promise.future();
    co_await done;
}

} // namespace vardek
