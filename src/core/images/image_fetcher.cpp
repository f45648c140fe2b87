/*
 * Downloads an image with one GET per address and follows redirects itself, so that each hop
 * passes the address check and the header rule. fetch loops over send, which starts a request and
 * returns a future; the reply's finished signal leads to finish, which turns the reply into a
 * response and settles that future. Running transfers sit in active_, and whoever takes one out
 * settles its promise: finish normally, the destructor with a cancelled result.
 */
#include "core/images/image_fetcher.h"

#include "core/images/image_address.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace vardek {

// Owned by active_ while the request runs; the signal handlers hold only weak pointers, so a late
// signal finds nothing to act on.
struct ImageFetcher::Transfer {
    QPointer<QNetworkReply> reply;
    SharedPromise<ImageResponse> promise;
    bool tooLarge = false;
};

namespace {

// Other 3xx answers, such as 304, are not followed and end as httpStatus failures.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

ImageResponse failed(ImageResponse::Failure failure, int status = 0)
{
    ImageResponse response;
    response.failure = failure;
    response.status = status;
    return response;
}

} // namespace

ImageFetcher::ImageFetcher(ImageFetchLimits limits)
    : limits_(limits), manager_(std::make_unique<QNetworkAccessManager>())
{
    manager_->setAutoDeleteReplies(false);
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ImageFetcher::~ImageFetcher()
{
    const auto active = std::move(active_);
    for (const auto &transfer : active) {
        if (transfer->reply) {
            // Disconnected first because abort() emits finished at once, which would call finish
            // on an object being destroyed.
            transfer->reply->disconnect();
            transfer->reply->abort();
        }
        // Awaiting callers resume from the event loop, not inside this destructor.
        QTimer::singleShot(0, [promise = transfer->promise]() mutable {
            promise.trySetValue(failed(ImageResponse::Failure::cancelled));
        });
    }
}

QCoro::Task<ImageResponse> ImageFetcher::fetch(QUrl url, ImageRequestHeaders headers)
{
    // The fetcher may be destroyed while this coroutine is suspended. The weak pointer lives in
    // the coroutine, so it can be tested after the wait without touching any member.
    const std::weak_ptr<bool> alive = alive_;
    const QUrl first = url;
    for (int redirects = 0;; ++redirects) {
        if (!isAllowedImageAddress(url)) {
            co_return failed(ImageResponse::Failure::refusedAddress);
        }
        // Compared with the first address, not the previous hop: a redirect to another host loses
        // the headers, and one leading back to the first origin gets them again.
        const ImageRequestHeaders sent = isSameOrigin(url, first) ? headers : ImageRequestHeaders();
        const SharedFuture<ImageResponse> pending = send(url, sent);
        ImageResponse response = co_await pending;
        if (alive.expired() || !response.ok() || !isRedirect(response.status)) {
            co_return response;
        }
        const QUrl location = QUrl::fromEncoded(response.location);
        // With maxRedirects at 5, up to six requests are sent; a redirect in the sixth answer ends
        // the load.
        if (redirects == limits_.maxRedirects || !location.isValid() || location.isEmpty()) {
            co_return failed(ImageResponse::Failure::httpStatus, response.status);
        }
        url = url.resolved(location);
    }
}

SharedFuture<ImageResponse> ImageFetcher::send(const QUrl &url, const ImageRequestHeaders &headers)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/*");
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
    }
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(static_cast<int>(limits_.transferTimeout.count()));

    auto transfer = std::make_shared<Transfer>();
    QNetworkReply *reply = manager_->get(request);
    transfer->reply = reply;
    active_.insert(transfer);

    std::weak_ptr<Transfer> weak = transfer;
    const qint64 maxBytes = limits_.maxBytes;
    // A body of exactly maxBytes is still accepted. The tooLarge flag also keeps later progress
    // signals from queuing a second abort.
    auto refuseIfTooLarge = [weak, maxBytes](qint64 bytes) {
        auto t = weak.lock();
        if (!t || !t->reply || t->tooLarge || bytes <= maxBytes) {
            return;
        }
        t->tooLarge = true;
        // Leave the reply's own signal before aborting it.
        QMetaObject::invokeMethod(t->reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // An announced length can end the transfer before the body arrives; without one, the byte
    // count from downloadProgress does it.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [reply, refuseIfTooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            refuseIfTooLarge(length.toLongLong());
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress,
                     [refuseIfTooLarge](qint64 received, qint64) { refuseIfTooLarge(received); });
    QObject::connect(reply, &QNetworkReply::finished, [this, weak] {
        if (auto t = weak.lock()) {
            finish(t);
        }
    });
    return transfer->promise.future();
}

void ImageFetcher::finish(const std::shared_ptr<Transfer> &transfer)
{
    if (active_.erase(transfer) == 0) {
        return;
    }
    QNetworkReply *reply = transfer->reply;
    reply->disconnect();
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    ImageResponse response;
    // Tested first, because the abort leaves an error on the reply that would otherwise be
    // reported as a network failure.
    if (transfer->tooLarge) {
        response = failed(ImageResponse::Failure::tooLarge);
    } else if (!status.isValid()
               || (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)) {
        // Error codes below ContentAccessDenied concern the connection, TLS, timeouts or the
        // proxy, so a body cut off after a 200 ends here. A 404 has a higher code and is judged by
        // its status below.
        response = failed(ImageResponse::Failure::network);
    } else {
        response.status = status.toInt();
        if (isRedirect(response.status)) {
            response.location = reply->rawHeader("Location");
        } else if (response.status < 200 || response.status > 299) {
            response.failure = ImageResponse::Failure::httpStatus;
        } else {
            response.body = reply->readAll();
            // Measures the finished body itself, in case no signal had raised tooLarge.
            if (response.body.size() > limits_.maxBytes) {
                response = failed(ImageResponse::Failure::tooLarge);
            } else {
                response.contentType = reply->rawHeader("Content-Type");
                response.cacheControl = reply->rawHeader("Cache-Control");
                response.expires = reply->rawHeader("Expires");
                response.date = reply->rawHeader("Date");
            }
        }
    }
    transfer->promise.trySetValue(std::move(response));
}

} // namespace vardek
