#pragma once

// Downloads the bytes of one image over QNetworkAccessManager, with the cache's safety limits:
// - only addresses that isAllowedImageAddress accepts, checked again at every redirect (at most
//   maxRedirects of them);
// - the caller's extra headers go to the first address's origin only, never to another origin
//   a redirect leads to;
// - a body larger than maxBytes is refused as soon as its length is announced or exceeded;
// - TLS is verified; no cookies are sent or kept.

#include "core/async/shared_future.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <memory>
#include <unordered_set>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace vardek {

using ImageRequestHeaders = QList<QPair<QByteArray, QByteArray>>;

struct ImageFetchLimits {
    qint64 maxBytes = 20LL * 1024 * 1024;
    // The longest wait for the next piece of the answer.
    std::chrono::milliseconds transferTimeout{30000};
    int maxRedirects = 5;
};

struct ImageResponse {
    enum class Failure {
        none,
        refusedAddress, // the address (or a redirect's) is not allowed
        network,        // no complete answer: refused, dropped, timed out, TLS refused
        httpStatus,     // an answer outside 2xx, or too many redirects
        tooLarge,       // the body exceeds the limit
        cancelled,      // the fetcher went away first
    };

    Failure failure = Failure::none;
    int status = 0;
    QByteArray body;
    // The Location of a redirect (fetch follows it).
    QByteArray location;
    QByteArray contentType;
    QByteArray cacheControl;
    QByteArray expires;
    QByteArray date;

    bool ok() const { return failure == Failure::none; }
};

class ImageFetcher {
public:
    explicit ImageFetcher(ImageFetchLimits limits);
    // Downloads still running end as cancelled.
    ~ImageFetcher();

    ImageFetcher(const ImageFetcher &) = delete;
    ImageFetcher &operator=(const ImageFetcher &) = delete;

    // Never throws: the outcome says what went wrong.
    QCoro::Task<ImageResponse> fetch(QUrl url, ImageRequestHeaders headers);

private:
    struct Transfer;
    SharedFuture<ImageResponse> send(const QUrl &url, const ImageRequestHeaders &headers);
    void finish(const std::shared_ptr<Transfer> &transfer);

    ImageFetchLimits limits_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::unordered_set<std::shared_ptr<Transfer>> active_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek
