#pragma once

// A disk cache of network images (course covers, images in lesson texts, quiz and question
// photos), kept in the application's cache folder under "images".
//
// - The index is an SQLite database ("index.sqlite"); each image is one file named by the
//   SHA-256 of its address, written atomically. An unreadable index is started again empty and
//   a missing, damaged or truncated file is dropped and downloaded again; neither is an error.
// - The total size is bounded (least recently used images go first); an image larger than the
//   whole bound is shown but not kept.
// - Freshness follows the answer's Cache-Control / Expires (see image_freshness.h). A stale image
//   is downloaded again; when the network gives no answer, the stale copy is shown instead.
// - Loads of one address at the same time share one download.
// - Decoding, reading and writing files run on worker threads (QtConcurrent); the cache itself,
//   its index and its downloads belong to the UI thread.
//
// One process owns the folder (the app runs once per user); the index waits up to 5 s for a lock
// so that a second instance started by mistake does not corrupt it.

#include "core/async/clock.h"
#include "core/async/shared_future.h"
#include "core/images/image_fetcher.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace vardek {

class ImageCacheIndex;

struct ImageCacheConfig {
    // The cache folder; empty means the application's cache folder followed by "/images".
    QString directory;
    qint64 maxTotalBytes = 200LL * 1024 * 1024;
    // A larger image fails to load.
    qint64 maxImageBytes = 20LL * 1024 * 1024;
    // How long an image stays fresh when its answer says nothing about it.
    std::chrono::seconds defaultFreshness = std::chrono::hours(24 * 7);
    // The longest wait for the next piece of an answer.
    std::chrono::milliseconds transferTimeout{30000};
};

struct ImageLoadOptions {
    // Extra request headers (the older course site needs some). They go to the image's own origin
    // only. When loads of one address share a download, the first load's headers are sent.
    ImageRequestHeaders headers;
    // Decode no wider than this many pixels, keeping the proportions (0: full size).
    int decodeWidth = 0;
};

struct ImageLoadResult {
    QImage image;
    // True when the image was read from the disk cache (a stale copy included).
    bool fromCache = false;
};

// Why a load failed. The message never holds the address (it may carry credentials).
class ImageLoadError : public std::runtime_error {
public:
    enum class Reason {
        refusedAddress, // not https, or plain http to a host that is not loopback
        network,        // no complete answer
        httpStatus,     // an answer outside 2xx (httpStatus() tells which)
        tooLarge,       // the body exceeds the image size limit
        notAnImage,     // the body does not decode as an image
        cancelled,      // the cache went away first
    };

    explicit ImageLoadError(Reason reason, int httpStatus = 0);

    Reason reason() const { return reason_; }
    int httpStatus() const { return httpStatus_; }

private:
    Reason reason_;
    int httpStatus_;
};

struct ImageCacheStats {
    int hits = 0;        // loads answered from the disk cache
    int misses = 0;      // loads that joined or started a download
    int downloads = 0;   // downloads started
    int evictions = 0;   // images removed to keep within the size bound
    int entries = 0;     // images kept now
    qint64 totalBytes = 0;
};

class ImageCache {
public:
    explicit ImageCache(ImageCacheConfig config = {}, Clock &clock = Clock::system());
    // Loads still running fail with Reason::cancelled.
    ~ImageCache();

    ImageCache(const ImageCache &) = delete;
    ImageCache &operator=(const ImageCache &) = delete;

    // The image of the address, from the cache or the network. Throws ImageLoadError.
    QCoro::Task<ImageLoadResult> load(QUrl url, ImageLoadOptions options);
    QCoro::Task<ImageLoadResult> load(QUrl url);

    // Forgets one image / every image (index rows and files). A download already under way still
    // keeps its result.
    void evict(const QUrl &url);
    void clear();

    // Whether an image of the address is kept (fresh or stale).
    bool contains(const QUrl &url);
    ImageCacheStats stats();
    QString directory() const { return directory_; }
    // Where the image of the address is kept: the folder and the SHA-256 of the address in hex.
    QString filePathFor(const QUrl &url) const;
    static QString keyFor(const QUrl &url);

private:
    SharedFuture<QImage> startDownload(const QString &key, const QUrl &url, const ImageRequestHeaders &headers);
    QCoro::Task<> runDownload(QString key, QUrl url, ImageRequestHeaders headers, SharedPromise<QImage> promise);
    void store(const QString &key, const QUrl &url, qint64 size, const QString &contentType, const QDateTime &fetchedAt,
               const QDateTime &expiresAt);
    void drop(const QString &key);
    void evictToFit(const QString &keep);
    // The index, opened (with a sweep of the folder) on the first call.
    ImageCacheIndex &index();
    // Needs index_ open.
    void sweep();
    QString filePath(const QString &key) const;
    qint64 nextAccessStamp();

    ImageCacheConfig config_;
    Clock &clock_;
    QString directory_;
    std::unique_ptr<ImageCacheIndex> index_; // see index()
    std::unique_ptr<ImageFetcher> fetcher_;
    QHash<QString, SharedFuture<QImage>> inflight_;
    qint64 lastAccessStamp_ = 0;
    int hits_ = 0;
    int misses_ = 0;
    int downloads_ = 0;
    int evictions_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek
