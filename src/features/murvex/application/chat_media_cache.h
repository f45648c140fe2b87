#pragma once

// The chat's media caches, shared by every chat view of the run: the bytes of stored attachments
// by storage key (64 MiB, oldest first fetch evicted first, a single larger file kept alone),
// voice-note shapes and video posters (each bounded to 32 MiB of what they hold, oldest evicted
// first), and the one-player-at-a-time claim of audio and video.
//
// Requests for a key while it is fetched share that fetch; a failed fetch is forgotten so that the
// next request tries again. Everything runs on the UI thread, except the shape's extraction, which
// runs on a worker with its own copy of the bytes. Nothing here is cleared at sign-out.

#include "core/async/shared_future.h"
#include "features/murvex/domain/murvex_message.h"
#include "features/murvex/domain/voice_shape.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <list>
#include <optional>

namespace vardek::murvex {

struct VideoPoster {
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

class ChatMediaCache {
public:
    // Reads one stored file (the chat repository's fetchStorage).
    using Fetch = std::function<QCoro::Task<QByteArray>(QString storageKey)>;

    static constexpr qint64 kByteLimit = 64LL * 1024 * 1024;
    static constexpr qint64 kShapeAndPosterLimit = 32LL * 1024 * 1024;

    explicit ChatMediaCache(qint64 byteLimit = kByteLimit, qint64 shapeAndPosterLimit = kShapeAndPosterLimit);

    // The process-wide cache.
    static ChatMediaCache &shared();

    SharedFuture<QByteArray> cachedChatBytes(const Fetch &fetch, const QString &storageKey);

    std::optional<VoiceShape> cachedVoiceShape(const QString &storageKey) const;
    // None for an empty key, bytes that fail (tried again later) or bytes without a shape (not
    // tried again this run).
    SharedFuture<std::optional<VoiceShape>> voiceShapeFor(const Fetch &fetch, const QString &storageKey);

    // The poster held for a video's storage key, when at least 32 × 32.
    std::optional<VideoPoster> cachedPoster(const QString &videoKey) const;
    // Loads the image named by "posterKey" once per poster key; none without one, for an image
    // that does not decode or has a side below 1 px, and after a failure (not tried again).
    SharedFuture<std::optional<VideoPoster>> videoPosterFor(const Fetch &fetch, const MurvexAttachment &video);

    qint64 byteTotal() const { return byteTotal_; }
    bool holdsBytes(const QString &storageKey) const { return byteFutures_.contains(storageKey); }

private:
    void recordBytes(const QString &key, qint64 size);
    template <typename T>
    struct Bounded {
        QHash<QString, T> values;
        QHash<QString, qint64> sizes;
        std::list<QString> order;
        qint64 total = 0;
        void insert(const QString &key, T value, qint64 size, qint64 limit);
    };

    qint64 byteLimit_;
    qint64 shapeLimit_;
    QHash<QString, SharedFuture<QByteArray>> byteFutures_;
    QHash<QString, qint64> byteSizes_;
    std::list<QString> byteOrder_;
    qint64 byteTotal_ = 0;

    Bounded<VoiceShape> shapes_;
    QHash<QString, SharedFuture<std::optional<VoiceShape>>> shapeLoads_;
    Bounded<VideoPoster> posters_;
    QHash<QString, SharedFuture<std::optional<VideoPoster>>> posterLoads_;
};

// Only one chat medium plays at a time in the whole program. A claim by another owner calls the
// previous owner's pause function; a claim by the same owner pauses nothing. An owner that goes
// away or changes its attachment releases without calling anyone.
void claimChatPlayback(const void *owner, std::function<void()> pause);
void releaseChatPlayback(const void *owner);
const void *chatPlaybackOwner();

} // namespace vardek::murvex
