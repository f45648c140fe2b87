/*
 * Serves images from files on disk that an index describes, and downloads what is missing or
 * expired. load answers from a fresh file; otherwise it starts or joins the download for that key,
 * and runDownload decodes the body, stores it if allowed and settles the promise that the waiting
 * loads share. Reading, decoding and scaling run on worker threads with copied values; no worker
 * touches the index, the counters or inflight_. After each wait a coroutine must check alive
 * before it uses a member, since the cache may be gone.
 */
#include "core/images/image_cache.h"

#include "core/images/image_address.h"
#include "core/images/image_cache_index.h"
#include "core/images/image_freshness.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <optional>

#include <qcoro/qcorofuture.h>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcCache, "vardek.images.cache")

const char *messageOf(ImageLoadError::Reason reason)
{
    switch (reason) {
    case ImageLoadError::Reason::refusedAddress:
        return "image address refused";
    case ImageLoadError::Reason::network:
        return "image download failed";
    case ImageLoadError::Reason::httpStatus:
        return "image server answered with an error";
    case ImageLoadError::Reason::tooLarge:
        return "image too large";
    case ImageLoadError::Reason::notAnImage:
        return "not an image";
    case ImageLoadError::Reason::cancelled:
        return "image load cancelled";
    }
    return "image load failed";
}

// The reason chosen here matters to load, which falls back to a stale copy for network alone. Only
// an HTTP error carries a status.
ImageLoadError errorOf(const ImageResponse &response)
{
    using F = ImageResponse::Failure;
    using R = ImageLoadError::Reason;
    switch (response.failure) {
    case F::refusedAddress:
        return ImageLoadError(R::refusedAddress);
    case F::httpStatus:
        return ImageLoadError(R::httpStatus, response.status);
    case F::tooLarge:
        return ImageLoadError(R::tooLarge);
    case F::cancelled:
        return ImageLoadError(R::cancelled);
    case F::none:
    case F::network:
        break;
    }
    return ImageLoadError(R::network);
}

struct Decoded {
    QImage image;
    QByteArray format;
};

// Runs on a worker thread.
Decoded decode(QByteArray bytes, int decodeWidth)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (decodeWidth > 0) {
        const QSize size = reader.size();
        if (size.isValid() && size.width() > decodeWidth) {
            // Keeps the proportions: 1600 by 900 at width 400 gives a height of 225. A strip of
            // 1000 by 3 at width 100 would round to 0, so the height is held at 1.
            const int height = std::max(1, qRound(double(size.height()) * decodeWidth / size.width()));
            reader.setScaledSize(QSize(decodeWidth, height));
        }
    }
    Decoded out;
    out.format = reader.format();
    out.image = reader.read();
    return out;
}

// Runs on a worker thread: the kept file of an image, or a null image when it is missing, not of
// the recorded size, or does not decode.
QImage readKept(const QString &path, qint64 expectedSize, int decodeWidth)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != expectedSize) {
        return {};
    }
    return decode(file.readAll(), decodeWidth).image;
}

QCoro::Task<QImage> readKeptOffThread(QString path, qint64 expectedSize, int decodeWidth)
{
    auto read = [path, expectedSize, decodeWidth] { return readKept(path, expectedSize, decodeWidth); };
    const QFuture<QImage> reading = QtConcurrent::run(read);
    co_return co_await reading;
}

struct Prepared {
    QImage image;
    QByteArray format;
    bool written = false;
};

// Runs on a worker thread: decodes a downloaded body and, when it is an image and a path is
// given, writes it there atomically.
Prepared prepare(const QByteArray &body, const QString &path)
{
    const Decoded decoded = decode(body, 0);
    Prepared out{decoded.image, decoded.format, false};
    if (out.image.isNull() || path.isEmpty()) {
        return out;
    }
    QSaveFile file(path);
    // Commit is reached only after the whole body went in. If a step fails, QSaveFile leaves the
    // file at path as it was, and written stays false.
    out.written = file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit();
    return out;
}

QImage narrowed(const QImage &image, int decodeWidth)
{
    if (decodeWidth <= 0 || image.width() <= decodeWidth) {
        return image;
    }
    return image.scaledToWidth(decodeWidth, Qt::SmoothTransformation);
}

// sweep and clear delete only names that match. index.sqlite does not, so the open database stays.
bool isCacheFileName(const QString &name)
{
    // An image file, or the temporary file of an unfinished atomic write.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}(\\..+)?$"));
    return pattern.match(name).hasMatch();
}

} // namespace

ImageLoadError::ImageLoadError(Reason reason, int httpStatus)
    : std::runtime_error(messageOf(reason)), reason_(reason), httpStatus_(httpStatus)
{
}

// directory_ reads config_ because the parameter has been moved from by then; config_ must
// therefore be declared before directory_.
ImageCache::ImageCache(ImageCacheConfig config, Clock &clock)
    : config_(std::move(config)),
      clock_(clock),
      directory_(config_.directory.isEmpty()
                     ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images")
                     : config_.directory)
{
    ImageFetchLimits limits;
    limits.maxBytes = config_.maxImageBytes;
    limits.transferTimeout = config_.transferTimeout;
    fetcher_ = std::make_unique<ImageFetcher>(limits);
}

ImageCacheIndex &ImageCache::index()
{
    // Opened on first use rather than with the cache: the cache exists from start-up on, and the
    // first frame should not wait for the database and the folder sweep.
    if (!index_) {
        if (!QDir().mkpath(directory_)) {
            qCWarning(lcCache) << "cannot create the image cache folder; images will not be kept";
        }
        index_ = std::make_unique<ImageCacheIndex>(directory_ + QStringLiteral("/index.sqlite"));
        // index_ must be set before this call, which works through it. The stamp then starts from
        // the latest access on record, so new accesses rank above old ones even if the clock was
        // set back.
        sweep();
        lastAccessStamp_ = index_->latestAccess();
    }
    return *index_;
}

ImageCache::~ImageCache()
{
    // Coroutines that resume later see this and leave without touching the cache.
    alive_.reset();
}

QCoro::Task<ImageLoadResult> ImageCache::load(QUrl url)
{
    return load(std::move(url), ImageLoadOptions());
}

QCoro::Task<ImageLoadResult> ImageCache::load(QUrl url, ImageLoadOptions options)
{
    using Reason = ImageLoadError::Reason;
    if (!isAllowedImageAddress(url)) {
        throw ImageLoadError(Reason::refusedAddress);
    }
    const std::weak_ptr<bool> alive = alive_;
    const QString key = keyFor(url);
    const QString path = filePath(key);
    const int decodeWidth = options.decodeWidth;

    // A download under way (a refresh of a stale copy among them) is joined, not bypassed.
    std::optional<ImageCacheEntry> entry;
    if (!inflight_.contains(key)) {
        entry = index().find(key);
    }
    // An expired entry is not read here but stays in entry, ready as the fallback if the download
    // fails for want of a network.
    if (entry && entry->expiresAt > clock_.nowUtc().toMSecsSinceEpoch()) {
        QImage image = co_await readKeptOffThread(path, entry->size, decodeWidth);
        if (alive.expired()) {
            throw ImageLoadError(Reason::cancelled);
        }
        if (!image.isNull()) {
            ++hits_;
            index().touch(key, nextAccessStamp());
            co_return ImageLoadResult{std::move(image), true};
        }
        qCInfo(lcCache) << "dropping an unreadable cached image" << key;
        drop(key);
        entry.reset();
    }

    ++misses_;
    // inflight_ is looked up again because another load may have started this download while the
    // file was being read.
    const SharedFuture<QImage> download =
        inflight_.contains(key) ? inflight_.value(key) : startDownload(key, url, options.headers);
    QImage image;
    // C++ does not allow co_await in a catch block, so the failure is carried out of it for the
    // stale read below.
    std::optional<ImageLoadError> failure;
    try {
        image = co_await download;
    } catch (const ImageLoadError &error) {
        failure = error;
    }
    if (alive.expired()) {
        throw ImageLoadError(Reason::cancelled);
    }
    if (failure) {
        if (entry && failure->reason() == Reason::network) {
            // The stale copy is better than nothing while the network is away.
            QImage stale = co_await readKeptOffThread(path, entry->size, decodeWidth);
            if (alive.expired()) {
                throw ImageLoadError(Reason::cancelled);
            }
            if (!stale.isNull()) {
                ++hits_;
                index().touch(key, nextAccessStamp());
                co_return ImageLoadResult{std::move(stale), true};
            }
        }
        throw *failure;
    }
    // The shared download gives the full-size image, as the loads waiting for it may want
    // different widths; each one narrows it for itself.
    if (decodeWidth > 0 && image.width() > decodeWidth) {
        auto narrow = [image, decodeWidth] { return narrowed(image, decodeWidth); };
        const QFuture<QImage> narrowing = QtConcurrent::run(narrow);
        image = co_await narrowing;
        if (alive.expired()) {
            throw ImageLoadError(Reason::cancelled);
        }
    }
    co_return ImageLoadResult{std::move(image), false};
}

SharedFuture<QImage> ImageCache::startDownload(const QString &key, const QUrl &url, const ImageRequestHeaders &headers)
{
    SharedPromise<QImage> promise;
    // The future is inserted first because runDownload runs at once up to its first wait. If it
    // finished there, its removal of the key would otherwise come before the insertion, and later
    // loads would join a finished download.
    inflight_.insert(key, promise.future());
    ++downloads_;
    runDownload(key, url, headers, promise);
    return promise.future();
}

QCoro::Task<> ImageCache::runDownload(QString key, QUrl url, ImageRequestHeaders headers, SharedPromise<QImage> promise)
{
    using Reason = ImageLoadError::Reason;
    const std::weak_ptr<bool> alive = alive_;
    const ImageResponse response = co_await fetcher_->fetch(url, headers);
    if (alive.expired()) {
        // The promise is settled even when the cache is gone; otherwise the loads waiting on it
        // would never resume.
        promise.trySetException(std::make_exception_ptr(ImageLoadError(Reason::cancelled)));
        co_return;
    }
    if (!response.ok()) {
        // The key goes before the promise is settled: a caller that resumes and asks again must
        // start a new download, not join this one.
        inflight_.remove(key);
        // An address that now answers with an error, or too much, no longer has its old image;
        // a network failure keeps the old copy for the next time.
        if (response.failure != ImageResponse::Failure::network) {
            drop(key);
        }
        promise.trySetException(std::make_exception_ptr(errorOf(response)));
        co_return;
    }

    const QDateTime fetchedAt = clock_.nowUtc();
    const ImageResponseHeaders headersOfAnswer{response.cacheControl, response.expires, response.date};
    const ImageFreshness freshness = imageFreshness(headersOfAnswer, fetchedAt, config_.defaultFreshness);
    // A body larger than the whole limit is not kept. With a limit of 50 and a body of 60,
    // evicting all others would still leave 60, since evictToFit spares the new entry.
    const bool keep = freshness.storable && index().isOpen() && response.body.size() <= config_.maxTotalBytes;
    const QString path = keep ? filePath(key) : QString();
    auto job = [body = response.body, path] { return prepare(body, path); };
    const QFuture<Prepared> preparing = QtConcurrent::run(job);
    const Prepared prepared = co_await preparing;
    if (alive.expired()) {
        promise.trySetException(std::make_exception_ptr(ImageLoadError(Reason::cancelled)));
        co_return;
    }

    inflight_.remove(key);
    if (prepared.image.isNull()) {
        drop(key);
        promise.trySetException(std::make_exception_ptr(ImageLoadError(Reason::notAnImage)));
        co_return;
    }
    if (prepared.written) {
        // Parameters are cut off: "image/png; charset=x" gives image/png. A type that is missing
        // or not an image type, such as text/plain, is replaced by the decoded format, so a PNG
        // gets image/png.
        const QByteArray declared = response.contentType.split(';').first().trimmed().toLower();
        const QString contentType = declared.startsWith("image/")
                                        ? QString::fromLatin1(declared)
                                        : QStringLiteral("image/") + QString::fromLatin1(prepared.format);
        store(key, url, response.body.size(), contentType, fetchedAt, freshness.expiresAt);
    } else {
        // Not to be kept (or it could not be written): an older copy must not stand in for it.
        drop(key);
    }
    promise.trySetValue(prepared.image);
}

void ImageCache::store(const QString &key, const QUrl &url, qint64 size, const QString &contentType,
                       const QDateTime &fetchedAt, const QDateTime &expiresAt)
{
    ImageCacheEntry entry;
    entry.key = key;
    entry.url = url.toString(QUrl::FullyEncoded);
    entry.size = size;
    entry.contentType = contentType;
    entry.fetchedAt = fetchedAt.toMSecsSinceEpoch();
    entry.expiresAt = expiresAt.toMSecsSinceEpoch();
    entry.lastAccess = nextAccessStamp();
    // The file is already written at this point. Without a row no lookup would find it, so it is
    // deleted when the row cannot be stored.
    if (!index().put(entry)) {
        QFile::remove(filePath(key));
        return;
    }
    evictToFit(key);
}

void ImageCache::drop(const QString &key)
{
    index().remove(key);
    QFile::remove(filePath(key));
}

// Drops the least recently used entries until the total fits. With a limit of 100 and entries of
// 40, 30 and a new 50, the total of 120 falls to 80 once the 40 goes, and the 30 stays. The entry
// named by keep is passed over, whatever its age.
void ImageCache::evictToFit(const QString &keep)
{
    qint64 total = index().totalSize();
    if (total <= config_.maxTotalBytes) {
        return;
    }
    for (const ImageCacheEntry &entry : index().byLeastRecentUse()) {
        if (total <= config_.maxTotalBytes) {
            break;
        }
        if (entry.key == keep) {
            continue;
        }
        drop(entry.key);
        total -= entry.size;
        ++evictions_;
    }
}

void ImageCache::sweep()
{
    // Without an index to compare with, no file can be judged an orphan.
    if (!index_->isOpen()) {
        return;
    }
    // Rows whose file is gone, and files that no row names (a new index, an interrupted write).
    const QStringList keys = index_->keys();
    // The names on disk are compared with this set. An unfinished write has a suffix and so is not
    // among the keys, which gets it deleted too.
    const QSet<QString> known(keys.cbegin(), keys.cend());
    for (const QString &key : keys) {
        if (!QFileInfo::exists(filePath(key))) {
            index_->remove(key);
        }
    }
    const QStringList files = QDir(directory_).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        if (isCacheFileName(name) && !known.contains(name)) {
            QFile::remove(filePath(name));
        }
    }
}

void ImageCache::evict(const QUrl &url)
{
    drop(keyFor(url));
}

// Goes through the folder as well as the index, so files without a row are deleted too. The
// counters keep their values.
void ImageCache::clear()
{
    index().removeAll();
    const QStringList files = QDir(directory_).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        if (isCacheFileName(name)) {
            QFile::remove(filePath(name));
        }
    }
}

// True for an expired copy too: neither the expiry time nor the file is checked here.
bool ImageCache::contains(const QUrl &url)
{
    return index().find(keyFor(url)).has_value();
}

ImageCacheStats ImageCache::stats()
{
    ImageCacheStats out;
    out.hits = hits_;
    out.misses = misses_;
    out.downloads = downloads_;
    out.evictions = evictions_;
    out.entries = index().count();
    out.totalBytes = index().totalSize();
    return out;
}

QString ImageCache::filePathFor(const QUrl &url) const
{
    return filePath(keyFor(url));
}

// Hashes the whole address, query included, so two addresses that differ in one parameter are kept
// apart. The result is 64 lowercase hex digits, the form isCacheFileName expects; the two must
// change together.
QString ImageCache::keyFor(const QUrl &url)
{
    const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(address, QCryptographicHash::Sha256).toHex());
}

QString ImageCache::filePath(const QString &key) const
{
    return directory_ + QLatin1Char('/') + key;
}

// Stamps strictly rise, so the order of use stays clear within one millisecond. At clock 1000
// after a stamp of 1000 it gives 1001; if the clock then falls back to 990, it gives 1002.
qint64 ImageCache::nextAccessStamp()
{
    lastAccessStamp_ = std::max(clock_.nowUtc().toMSecsSinceEpoch(), lastAccessStamp_ + 1);
    return lastAccessStamp_;
}

} // namespace vardek
