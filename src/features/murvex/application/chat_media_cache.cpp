/*
 * Answers requests for chat media with shared futures, and stores each future under its key before
 * the work begins, so that a second request joins the first. Voice shapes and posters are built on
 * top of the byte cache: their loads await cachedChatBytes, derive the result and put it into a
 * size-bounded store. The futures of those loads stay in their own maps, apart from the stores.
 * Playback is separate from the caches: one process-wide holder names the present player and how
 * to pause it.
 */
#include "features/murvex/application/chat_media_cache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

namespace vardek::murvex {

namespace {

// Runs the extraction on a worker; the outcome comes back on the UI thread.
SharedFuture<std::optional<VoiceShape>> extractOnWorker(QByteArray bytes)
{
    SharedPromise<std::optional<VoiceShape>> promise;
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes), app]() mutable {
        std::optional<VoiceShape> shape;
        try {
            // An exception must not leave the worker, and the coroutine waiting on the promise
            // still needs an answer, so a failed extraction becomes an empty result.
            shape = voiceShapeFromBytes(bytes);
        } catch (...) {
            shape = std::nullopt;
        }
        if (app) {
            QMetaObject::invokeMethod(app, [promise, shape = std::move(shape)]() mutable { promise.trySetValue(std::move(shape)); },
                                      Qt::QueuedConnection);
        }
    });
    return promise.future();
}

// Approximates the memory a shape holds: the struct itself plus the bars' storage, so 100 bars of
// 8-byte doubles add 800 bytes.
qint64 shapeSize(const VoiceShape &shape)
{
    return qint64(sizeof(VoiceShape)) + shape.bars.size() * qint64(sizeof(double));
}

} // namespace

// Inserting a key again first takes its old size off the total and its old place out of the order,
// so it counts once and becomes the newest. Eviction then runs from the front: with a limit of
// 100, holding a at 60 and adding b at 50 gives 110, so a goes and 50 remains. The last entry
// stays even when it alone exceeds the limit.
template <typename T>
void ChatMediaCache::Bounded<T>::insert(const QString &key, T value, qint64 size, qint64 limit)
{
    if (sizes.contains(key)) {
        total -= sizes.value(key);
        order.remove(key);
    }
    values.insert(key, std::move(value));
    sizes.insert(key, size);
    order.push_back(key);
    total += size;
    while (total > limit && order.size() >= 2) {
        const QString oldest = order.front();
        order.pop_front();
        total -= sizes.take(oldest);
        values.remove(oldest);
    }
}

ChatMediaCache::ChatMediaCache(qint64 byteLimit, qint64 shapeAndPosterLimit)
    : byteLimit_(byteLimit), shapeLimit_(shapeAndPosterLimit)
{
}

ChatMediaCache &ChatMediaCache::shared()
{
    static ChatMediaCache cache;
    return cache;
}

// What is cached is the future, not the bytes, so a running fetch and a finished one are found by
// the same lookup. A failure reaches the callers already waiting, while the key is dropped for
// later ones.
SharedFuture<QByteArray> ChatMediaCache::cachedChatBytes(const Fetch &fetch, const QString &storageKey)
{
    if (const auto it = byteFutures_.constFind(storageKey); it != byteFutures_.constEnd()) {
        return *it;
    }
    SharedPromise<QByteArray> promise;
    const SharedFuture<QByteArray> future = promise.future();
    byteFutures_.insert(storageKey, future);
    // Eager: a fetch that completes at once has the future in place already.
    [](ChatMediaCache *self, QCoro::Task<QByteArray> task, QString key, SharedPromise<QByteArray> promise,
       SharedFuture<QByteArray> mine) -> QCoro::Task<> {
        try {
            QByteArray bytes = co_await task;
            // A newer request may have replaced a forgotten key; record only our own.
            if (self->byteFutures_.value(key) == mine) {
                self->recordBytes(key, bytes.size());
            }
            promise.trySetValue(std::move(bytes));
        } catch (...) {
            // The comparison keeps a late failure from removing a future that a newer request has
            // stored under the same key.
            if (self->byteFutures_.value(key) == mine) {
                self->byteFutures_.remove(key);
            }
            promise.trySetException(std::current_exception());
        }
    }(this, fetch(storageKey), storageKey, promise, future);
    return future;
}

// Sizes are known only after a fetch ends, so fetches under way do not count towards the total.
// Order follows completion, and a cache hit does not renew a key. With a 64 MiB limit, files of
// 30, 30 and 10 MiB reach 70, so the first is dropped and 40 remain.
void ChatMediaCache::recordBytes(const QString &key, qint64 size)
{
    if (byteSizes_.contains(key)) {
        return;
    }
    byteSizes_.insert(key, size);
    byteOrder_.push_back(key);
    byteTotal_ += size;
    while (byteTotal_ > byteLimit_ && byteOrder_.size() >= 2) {
        const QString oldest = byteOrder_.front();
        byteOrder_.pop_front();
        byteTotal_ -= byteSizes_.take(oldest);
        byteFutures_.remove(oldest);
    }
}

std::optional<VoiceShape> ChatMediaCache::cachedVoiceShape(const QString &storageKey) const
{
    if (const auto it = shapes_.values.constFind(storageKey); it != shapes_.values.constEnd()) {
        return *it;
    }
    return std::nullopt;
}

// Looks in the bounded store first, then among the loads. A load whose bytes arrived keeps its
// future there even when the result is empty, which is what prevents a second extraction.
SharedFuture<std::optional<VoiceShape>> ChatMediaCache::voiceShapeFor(const Fetch &fetch, const QString &storageKey)
{
    if (storageKey.isEmpty()) {
        return readyFuture<std::optional<VoiceShape>>(std::nullopt);
    }
    if (auto shape = cachedVoiceShape(storageKey)) {
        return readyFuture<std::optional<VoiceShape>>(std::move(shape));
    }
    if (const auto it = shapeLoads_.constFind(storageKey); it != shapeLoads_.constEnd()) {
        return *it;
    }
    SharedPromise<std::optional<VoiceShape>> promise;
    const auto future = promise.future();
    shapeLoads_.insert(storageKey, future);
    // State is passed as parameters because those are kept in the coroutine's frame. Captures
    // would belong to the temporary lambda, which is gone by the time a suspended coroutine
    // resumes.
    [](ChatMediaCache *self, SharedFuture<QByteArray> bytes, QString key, SharedPromise<std::optional<VoiceShape>> promise,
       SharedFuture<std::optional<VoiceShape>> mine) -> QCoro::Task<> {
        std::optional<QByteArray> data;
        try {
            data = co_await bytes;
        } catch (...) {
            // Fetching failed: forget the load so that a later request tries again.
            if (self->shapeLoads_.value(key) == mine) {
                self->shapeLoads_.remove(key);
            }
            promise.trySetValue(std::nullopt);
            co_return;
        }
        const SharedFuture<std::optional<VoiceShape>> extraction = extractOnWorker(std::move(*data));
        std::optional<VoiceShape> shape = co_await extraction;
        if (shape) {
            self->shapes_.insert(key, *shape, shapeSize(*shape), self->shapeLimit_);
        }
        promise.trySetValue(std::move(shape));
    }(this, cachedChatBytes(fetch, storageKey), storageKey, promise, future);
    return future;
}

// The 32-pixel minimum applies to this lookup, not to storing. A 31 × 200 poster is held but
// reported as none here, while videoPosterFor can still return it through its finished load.
std::optional<VideoPoster> ChatMediaCache::cachedPoster(const QString &videoKey) const
{
    const auto it = posters_.values.constFind(videoKey);
    if (it == posters_.values.constEnd() || it->width < 32 || it->height < 32) {
        return std::nullopt;
    }
    return *it;
}

// Two keys are in play: finished posters are stored under the video's storage key, loads under the
// poster's own key.
SharedFuture<std::optional<VideoPoster>> ChatMediaCache::videoPosterFor(const Fetch &fetch, const MurvexAttachment &video)
{
    if (auto poster = cachedPoster(video.storageKey)) {
        return readyFuture<std::optional<VideoPoster>>(std::move(poster));
    }
    const QString posterKey = video.posterKey.value_or(QString());
    if (posterKey.isEmpty()) {
        return readyFuture<std::optional<VideoPoster>>(std::nullopt);
    }
    if (const auto it = posterLoads_.constFind(posterKey); it != posterLoads_.constEnd()) {
        return *it;
    }
    SharedPromise<std::optional<VideoPoster>> promise;
    const auto future = promise.future();
    posterLoads_.insert(posterKey, future);
    [](ChatMediaCache *self, SharedFuture<QByteArray> bytes, QString videoKey,
       SharedPromise<std::optional<VideoPoster>> promise) -> QCoro::Task<> {
        try {
            VideoPoster poster;
            poster.bytes = co_await bytes;
            QBuffer buffer(&poster.bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            // Takes the dimensions without decoding the frame, as the result carries the encoded
            // bytes and not an image.
            const QSize size = reader.size();
            if (!size.isValid() || size.width() < 1 || size.height() < 1) {
                promise.trySetValue(std::nullopt);
                co_return;
            }
            poster.width = size.width();
            poster.height = size.height();
            // The store gets its copy before the next line moves the poster into the promise.
            self->posters_.insert(videoKey, poster, poster.bytes.size(), self->shapeLimit_);
            promise.trySetValue(std::move(poster));
        } catch (...) {
            promise.trySetValue(std::nullopt);
        }
    }(this, cachedChatBytes(fetch, posterKey), video.storageKey, promise);
    return future;
}

namespace {
// The owner is an identity that is compared by address and not dereferenced here.
struct PlaybackOwner {
    const void *owner = nullptr;
    std::function<void()> pause;
};
PlaybackOwner &playbackOwner()
{
    static PlaybackOwner holder;
    return holder;
}
} // namespace

// The new claim is in place before the previous owner is paused. If that pause function calls
// releaseChatPlayback for itself, the owner no longer matches and the new claim survives.
void claimChatPlayback(const void *owner, std::function<void()> pause)
{
    PlaybackOwner previous = std::exchange(playbackOwner(), PlaybackOwner{owner, std::move(pause)});
    if (previous.owner && previous.owner != owner && previous.pause) {
        previous.pause();
    }
}

// A release from someone who has already lost the claim changes nothing, so a late release cannot
// silence the present player's entry.
void releaseChatPlayback(const void *owner)
{
    if (playbackOwner().owner == owner) {
        playbackOwner() = {};
    }
}

const void *chatPlaybackOwner()
{
    return playbackOwner().owner;
}

} // namespace vardek::murvex
