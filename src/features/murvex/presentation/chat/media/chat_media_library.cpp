/*
 * Answers the painted views at once with what is held and loads the rest in the background. The
 * first request for a key records it and starts a coroutine, which stores its result and signals
 * so that the views ask again. Those coroutines can outlive the library, so they check a QPointer
 * after waiting before they touch a member. Live notes and files are kept by key as children of
 * the library and are made only when the caller asks for creation.
 */
#include "features/murvex/presentation/chat/media/chat_media_library.h"

#include "features/murvex/application/chat_file_opener.h"
#include "features/murvex/application/chat_image_decoding.h"
#include "features/murvex/application/chat_voice_playback.h"

#include <QFile>

namespace vardek::murvex {

namespace {

// Counts at least 1 so that a picture under 1 KiB still weighs on the cache. A 640 by 480 picture
// at 4 bytes per pixel costs 1200, and 27 of those fit in the limit of 32768.
int costKiB(const QImage &image)
{
    return std::max(1, int(image.sizeInBytes() / 1024));
}

} // namespace

ChatMediaLibrary::ChatMediaLibrary(Services services, QObject *parent) : QObject(parent), services_(std::move(services)) {}

ChatMediaLibrary::~ChatMediaLibrary() = default;

ChatMediaCache &ChatMediaLibrary::cache() const
{
    return services_.cache ? *services_.cache : ChatMediaCache::shared();
}

SharedFuture<QByteArray> ChatMediaLibrary::cachedChatBytes(const QString &storageKey)
{
    return cache().cachedChatBytes(services_.fetch, storageKey);
}

ChatMediaLibrary::Photo ChatMediaLibrary::photo(const QString &storageKey)
{
    auto it = photoMeta_.find(storageKey);
    if (it == photoMeta_.end()) {
        // The record goes in before the load, so later calls find it and start no second one.
        it = photoMeta_.insert(storageKey, Photo{});
        if (storageKey.isEmpty()) {
            // With no key there is nothing to fetch, so the photo stays in its loading state.
            it->status = PhotoStatus::loading;
            return *it;
        }
        loadPhoto(storageKey);
        // The load runs at once up to its first real wait and may change the hash, so the iterator
        // is looked up again.
        it = photoMeta_.find(storageKey);
    }
    Photo result = *it;
    if (result.status == PhotoStatus::ready) {
        if (const QImage *picture = pictures_.object(storageKey)) {
            result.picture = *picture;
        } else {
            // The result stays ready with its pixel size and a null picture, so the view keeps its
            // size meanwhile.
            loadPhoto(storageKey); // dropped from the bounded set: decode again
        }
    }
    return result;
}

// The key is taken by value because the coroutine goes on after the caller's string may be gone.
QCoro::Task<> ChatMediaLibrary::loadPhoto(QString key)
{
    QPointer<ChatMediaLibrary> self(this);
    try {
        const SharedFuture<QByteArray> pending = cachedChatBytes(key);
        const QByteArray data = co_await pending;
        if (!self) {
            co_return;
        }
        // The reference is taken only after the wait, since other photos inserted in the meantime
        // could move the record.
        Photo &meta = photoMeta_[key];
        const std::optional<QSize> size = chatImagePixelSize(data);
        QImage picture = size ? decodeChatImage(data, kChatBubbleDecodeWidth) : QImage();
        if (!size || picture.isNull()) {
            meta.status = PhotoStatus::failed;
        } else {
            meta.status = PhotoStatus::ready;
            meta.pixels = *size;
            // The cost is read before the picture is moved from. The cache owns the new image and
            // deletes it when it drops it.
            const int cost = costKiB(picture);
            pictures_.insert(key, new QImage(std::move(picture)), cost);
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        // The failure stays recorded, so photo() does not ask for this key again.
        photoMeta_[key].status = PhotoStatus::failed;
    }
    // Sent on failure too, as the failed placeholder is measured differently from the loading one.
    emit resized();
}

QImage ChatMediaLibrary::poster(const MurvexAttachment &video)
{
    // A video is asked for once in the library's lifetime, even if no poster comes.
    if (!posterAsked_.contains(video.storageKey)) {
        posterAsked_.insert(video.storageKey);
        loadPoster(video);
    }
    return posters_.value(video.storageKey);
}

QSize ChatMediaLibrary::posterSize(const MurvexAttachment &video)
{
    // Called for its effect: measuring may come before painting and must start the load as well.
    poster(video);
    return posterSizes_.value(video.storageKey);
}

QCoro::Task<> ChatMediaLibrary::loadPoster(MurvexAttachment video)
{
    QPointer<ChatMediaLibrary> self(this);
    const SharedFuture<std::optional<VideoPoster>> pending = cache().videoPosterFor(services_.fetch, video);
    const std::optional<VideoPoster> poster = co_await pending;
    if (!self || !poster) {
        co_return;
    }
    posters_.insert(video.storageKey, decodeChatImage(poster->bytes, kChatBubbleDecodeWidth));
    // The size is the one reported with the poster, not that of the decoded image, which may be
    // smaller.
    posterSizes_.insert(video.storageKey, QSize(poster->width, poster->height));
    emit resized();
}

QList<double> ChatMediaLibrary::voiceLevels(const MurvexAttachment &note)
{
    // Tries the cache first, then asks once per key and answers with 20 even bars until the shape
    // is there.
    if (const auto shape = cache().cachedVoiceShape(note.storageKey)) {
        return shape->bars;
    }
    if (!note.storageKey.isEmpty() && !shapeAsked_.contains(note.storageKey)) {
        shapeAsked_.insert(note.storageKey);
        loadShape(note.storageKey);
    }
    return QList<double>(20, 0.35);
}

QCoro::Task<> ChatMediaLibrary::loadShape(QString key)
{
    QPointer<ChatMediaLibrary> self(this);
    const SharedFuture<std::optional<VoiceShape>> pending = cache().voiceShapeFor(services_.fetch, key);
    const std::optional<VoiceShape> shape = co_await pending;
    if (!self) {
        co_return;
    }
    if (shape) {
        // A live note shows its own levels, so it has to be handed the shape that arrived.
        if (ChatVoicePlayback *note = voices_.value(key)) {
            note->applyShape(*shape);
        }
        emit updated();
    } else {
        shapeAsked_.remove(key); // a failed fetch may be tried again later
    }
}

// Finds or makes the one live note for a key. A note without a storage key goes by its local path.
ChatVoicePlayback *ChatMediaLibrary::voice(const MurvexAttachment &note, bool create)
{
    const QString key = note.storageKey.isEmpty() ? note.localPath.value_or(QString()) : note.storageKey;
    if (ChatVoicePlayback *found = voices_.value(key)) {
        return found;
    }
    if (!create) {
        return nullptr;
    }
    ChatVoicePlayback::Dependencies deps;
    deps.clock = services_.clock;
    deps.players = services_.players;
    deps.folder = services_.folder;
    deps.noteBytes = [self = QPointer<ChatMediaLibrary>(this)](MurvexAttachment a) -> QCoro::Task<QByteArray> {
        // A note with no storage key is read from its local file; otherwise the bytes come from
        // the cache or a fetch. Errors are thrown to the player waiting for the bytes.
        if (a.storageKey.isEmpty() && a.localPath && !a.localPath->isEmpty()) {
            QFile file(*a.localPath);
            if (!file.open(QIODevice::ReadOnly)) {
                throw std::runtime_error("The note's local copy cannot be read.");
            }
            co_return file.readAll();
        }
        if (!self) {
            throw std::runtime_error("gone");
        }
        const SharedFuture<QByteArray> pending = self->cachedChatBytes(a.storageKey);
        co_return co_await pending;
    };
    auto *note_ = new ChatVoicePlayback(note, std::move(deps), this);
    // A shape already cached is applied now, since loadShape reaches only notes that exist when it
    // finishes.
    if (const auto shape = cache().cachedVoiceShape(note.storageKey)) {
        note_->applyShape(*shape);
    }
    connect(note_, &ChatVoicePlayback::changed, this, &ChatMediaLibrary::updated);
    voices_.insert(key, note_);
    return note_;
}

// Works like voice(), but by storage key alone, and also passes failures on as fileFailed.
ChatStoredFileState *ChatMediaLibrary::file(const MurvexAttachment &file, bool create)
{
    if (ChatStoredFileState *found = files_.value(file.storageKey)) {
        return found;
    }
    if (!create) {
        return nullptr;
    }
    ChatStoredFileState::Dependencies deps;
    deps.launcher = services_.launcher.get();
    deps.folder = services_.folder;
    deps.bytes = [self = QPointer<ChatMediaLibrary>(this)](QString key) -> QCoro::Task<QByteArray> {
        if (!self) {
            throw std::runtime_error("gone");
        }
        const SharedFuture<QByteArray> pending = self->cachedChatBytes(key);
        co_return co_await pending;
    };
    auto *state = new ChatStoredFileState(file, std::move(deps), this);
    connect(state, &ChatStoredFileState::changed, this, &ChatMediaLibrary::updated);
    connect(state, &ChatStoredFileState::failed, this, &ChatMediaLibrary::fileFailed);
    files_.insert(file.storageKey, state);
    return state;
}

} // namespace vardek::murvex
