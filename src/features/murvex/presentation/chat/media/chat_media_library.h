#pragma once

// What the transcript's painted media views show, per storage key: photos (pixel size, then the
// picture decoded at bubble width, or failed), video posters, voice-note shapes, and the live
// state of the notes and files the reader has pressed (players and downloads exist only for
// those). Loads go through the shared caches; every change is announced with `updated`, and the
// transcript repaints and measures again. Decoded pictures are bounded (32 MiB, oldest first).

#include "features/murvex/application/chat_media_cache.h"
#include "features/murvex/domain/murvex_message.h"
#include "core/network/murvex_client.h"
#include "platform/media_player.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace vardek {
class Clock;
class DisplayWakeLock;
class UrlLauncher;
} // namespace vardek

namespace vardek::murvex {

class ChatVoicePlayback;
class ChatStoredFileState;

class ChatMediaLibrary : public QObject {
    Q_OBJECT
public:
    struct Services {
        ChatMediaCache::Fetch fetch;
        // Byte ranges of a stored file, for the video viewer's stream; none: videos play from bytes.
        std::function<QCoro::Task<MurvexClient::StoredRange>(QString, qint64, qint64)> fetchRange;
        Clock *clock = nullptr;
        MediaPlayerFactory players;
        // Opens the media engine ahead of a playback that may come in a moment (none: nothing).
        std::function<void()> warmUpPlayers;
        std::shared_ptr<UrlLauncher> launcher;
        std::shared_ptr<DisplayWakeLock> wakeLock;
        QString folder;
        ChatMediaCache *cache = nullptr; // the shared cache when null
    };
    enum class PhotoStatus { loading, failed, ready };
    struct Photo {
        PhotoStatus status = PhotoStatus::loading;
        QSize pixels;
        QImage picture; // decoded at bubble width; may be dropped and decoded again
    };

    explicit ChatMediaLibrary(Services services, QObject *parent = nullptr);
    ~ChatMediaLibrary() override;

    // Start loading on first ask.
    Photo photo(const QString &storageKey);
    QImage poster(const MurvexAttachment &video);
    QSize posterSize(const MurvexAttachment &video);
    QList<double> voiceLevels(const MurvexAttachment &note);

    // Live state, created when the reader presses a note or a file (null until then).
    ChatVoicePlayback *voice(const MurvexAttachment &note, bool create);
    ChatStoredFileState *file(const MurvexAttachment &file, bool create);

    // The full-size bytes of a photo (for the viewer), when held.
    SharedFuture<QByteArray> cachedChatBytes(const QString &storageKey);
    const Services &services() const { return services_; }
    ChatMediaCache &cache() const;

signals:
    // Something shown changed (repaint).
    void updated();
    // A view's size may have changed (a photo or a poster arrived): measure again.
    void resized();
    void fileFailed(const QString &message);

private:
    QCoro::Task<> loadPhoto(QString key);
    QCoro::Task<> loadPoster(MurvexAttachment video);
    QCoro::Task<> loadShape(QString key);

    Services services_;
    QHash<QString, Photo> photoMeta_;
    QCache<QString, QImage> pictures_{32 * 1024};  // cost in KiB
    QHash<QString, QImage> posters_;
    QHash<QString, QSize> posterSizes_;
    QSet<QString> posterAsked_;
    QSet<QString> shapeAsked_;
    QHash<QString, ChatVoicePlayback *> voices_;
    QHash<QString, ChatStoredFileState *> files_;
};

} // namespace vardek::murvex
