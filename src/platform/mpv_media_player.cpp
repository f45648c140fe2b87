/*
 * Plays one medium through a libmpv handle that a worker thread makes and the player then takes
 * over. The constructor begins the launch, and the first open() awaits it in start(), which
 * registers the byte streams, the observed properties and the callbacks before a file is loaded.
 * libmpv's threads reach the player only through Shared, whose wake() queues drainEvents() or
 * frameReady() onto the player's thread. drainEvents() turns libmpv's events into the cached state
 * that the getters read, emits the signals, and settles the promise that open() waits on.
 */
#include "platform/mpv_media_player.h"

#include "core/async/shared_future.h"
#include "platform/media_engine.h"
#include "platform/mpv_library.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <clocale>
#include <cstring>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcMpv, "vardek.platform.mpv", QtInfoMsg)

constexpr char kMemoryScheme[] = "vardekmem";
constexpr char kStreamScheme[] = "vardekstream";

// Passed to libmpv as the reply number of each observed property, and returned with the change so
// that drainEvents() can tell which one it is.
enum Observed : uint64_t { obsPause = 1, obsTime, obsDuration, obsEof, obsVolume, obsWidth, obsHeight };

// A read-only stream over bytes held in memory.
struct MemoryReader {
    // Shares its data with Shared::memory rather than copying it, and keeps it alive when open()
    // puts another medium there.
    QByteArray bytes;
    int64_t position = 0;
};

// Returns fewer bytes than asked near the end: with 10 bytes and position 8, a request for 4
// copies 2, and the next call returns 0, which libmpv takes as the end of the stream.
int64_t memoryRead(void *cookie, char *buffer, uint64_t size)
{
    auto *reader = static_cast<MemoryReader *>(cookie);
    const int64_t left = reader->bytes.size() - reader->position;
    // The inner minimum keeps a huge unsigned request from turning negative in the cast.
    const int64_t count = std::min<int64_t>(left, int64_t(std::min<uint64_t>(size, uint64_t(INT64_MAX))));
    if (count <= 0) {
        return 0;
    }
    std::memcpy(buffer, reader->bytes.constData() + reader->position, size_t(count));
    reader->position += count;
    return count;
}

int64_t memorySeek(void *cookie, int64_t offset)
{
    auto *reader = static_cast<MemoryReader *>(cookie);
    // An offset equal to the size is allowed; the next read then returns 0.
    if (offset < 0 || offset > reader->bytes.size()) {
        return MPV_ERROR_GENERIC;
    }
    reader->position = offset;
    return offset;
}

int64_t memorySize(void *cookie)
{
    return static_cast<MemoryReader *>(cookie)->bytes.size();
}

void memoryClose(void *cookie)
{
    delete static_cast<MemoryReader *>(cookie);
}

// A read-only stream over bytes the app reads itself (MediaByteStream), at the engine's position.
struct StreamReader {
    std::shared_ptr<MediaByteStream> stream;
    int64_t position = 0;
};

// The position lives here because MediaByteStream takes an explicit offset with each read. It
// moves only by what was really read, so a short read continues at the right byte.
int64_t streamRead(void *cookie, char *buffer, uint64_t size)
{
    auto *reader = static_cast<StreamReader *>(cookie);
    // Asks for at most 2147483647 bytes at a time; libmpv accepts a short count and calls again
    // for the rest.
    const qint64 count = reader->stream->read(reader->position, buffer, qint64(std::min<uint64_t>(size, uint64_t(INT32_MAX))));
    if (count < 0) {
        return -1;
    }
    reader->position += count;
    return count;
}

int64_t streamSeek(void *cookie, int64_t offset)
{
    auto *reader = static_cast<StreamReader *>(cookie);
    const qint64 size = reader->stream->size();
    // With an unknown length (-1) only a negative offset can be refused; one past the end shows up
    // at the next read.
    if (offset < 0 || (size >= 0 && offset > size)) {
        return MPV_ERROR_GENERIC;
    }
    reader->position = offset;
    return offset;
}

int64_t streamSize(void *cookie)
{
    const qint64 size = static_cast<StreamReader *>(cookie)->stream->size();
    // An unknown length becomes libmpv's own code for "unsupported", so -1 is not passed on as a
    // size.
    return size >= 0 ? size : MPV_ERROR_UNSUPPORTED;
}

void streamClose(void *cookie)
{
    delete static_cast<StreamReader *>(cookie);
}

// Can run while another libmpv thread is waiting in streamRead(), so it leaves `position` alone
// and only passes the call on.
void streamCancel(void *cookie)
{
    static_cast<StreamReader *>(cookie)->stream->cancel();
}

} // namespace

// What libmpv's threads reach: the bytes of a medium in memory and the player to wake. The player
// clears `owner` (under the lock) before it goes away.
struct MpvMediaPlayer::Shared {
    QMutex lock;
    // Null until start() has finished setting the handle up, and again once the player is being
    // destroyed; wake() does nothing in both cases.
    MpvMediaPlayer *owner = nullptr;
    QByteArray memory;
    std::shared_ptr<MediaByteStream> stream;
    // Set by open() and settled by drainEvents(), without the lock: unlike the fields above, it is
    // not touched by libmpv's threads.
    std::optional<SharedPromise<void>> opening;

    // Called from libmpv's threads, where libmpv's functions must not be called back, so the work
    // is only queued. Holding the lock while posting keeps the destructor from passing its first
    // step meanwhile, and Qt drops a queued call whose receiver has been destroyed.
    void wake(bool frame)
    {
        QMutexLocker locker(&lock);
        if (!owner) {
            return;
        }
        MpvMediaPlayer *player = owner;
        if (frame) {
            QMetaObject::invokeMethod(player, [player] { emit player->frameReady(); }, Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
        }
    }

    // Runs on a libmpv thread when a medium with the memory scheme is loaded. The new reader
    // belongs to libmpv from here on, and memoryClose() deletes it.
    static int openMemory(void *userData, char *, mpv_stream_cb_info *info)
    {
        auto *shared = static_cast<Shared *>(userData);
        auto *reader = new MemoryReader;
        {
            QMutexLocker locker(&shared->lock);
            reader->bytes = shared->memory;
        }
        info->cookie = reader;
        info->read_fn = &memoryRead;
        info->seek_fn = &memorySeek;
        info->size_fn = &memorySize;
        info->close_fn = &memoryClose;
        return 0;
    }

    // Takes its own reference to the stream under the lock, so the reader outlives a change of
    // medium. If cancelStream() has already emptied the field, the load fails instead of reading
    // from nothing.
    static int openStream(void *userData, char *, mpv_stream_cb_info *info)
    {
        auto *shared = static_cast<Shared *>(userData);
        std::shared_ptr<MediaByteStream> stream;
        {
            QMutexLocker locker(&shared->lock);
            stream = shared->stream;
        }
        if (!stream) {
            return MPV_ERROR_LOADING_FAILED;
        }
        info->cookie = new StreamReader{std::move(stream), 0};
        info->read_fn = &streamRead;
        info->seek_fn = &streamSeek;
        info->size_fn = &streamSize;
        info->close_fn = &streamClose;
        info->cancel_fn = &streamCancel;
        return 0;
    }

    // Ends the reads of the medium streamed now, so that none keeps the engine waiting.
    void cancelStream()
    {
        std::shared_ptr<MediaByteStream> stream;
        {
            QMutexLocker locker(&lock);
            // Taken out under the lock but cancelled after it is released, so the stream's code
            // does not run while libmpv's threads wait for the lock. The open reader holds the
            // same object, so its reads end too.
            stream = std::exchange(this->stream, nullptr);
        }
        if (stream) {
            stream->cancel();
        }
    }
};

// The base version for players that draw no video: a null image.
QImage MediaPlayer::renderFrame(QSize)
{
    return {};
}

// A player's handle as it is made on a worker thread: destroyed with the last reference, unless
// the player has taken it.
struct MpvMediaPlayer::Launch {
    const MpvLibrary *mpv = nullptr;
    mpv_handle *handle = nullptr;
    QString error;

    Launch() = default;
    Launch(const Launch &) = delete;
    Launch &operator=(const Launch &) = delete;
    ~Launch()
    {
        if (handle) {
            mpv->terminateDestroy(handle);
        }
    }
};

MpvMediaPlayer::MpvMediaPlayer(bool video, MpvPlayerOptions options, QObject *parent)
    : MediaPlayer(parent), shared_(std::make_shared<Shared>()), video_(video)
{
    // libmpv refuses to start unless numbers are read the C way (this runs on the UI thread).
    std::setlocale(LC_NUMERIC, "C");
    // Begins before a medium is known, so part of the wait may be over when open() is called.
    launching_ = QtConcurrent::run(&MpvMediaPlayer::launch, video, std::move(options));
}

// On a worker: opens libmpv (the first time in the run) and makes and starts a handle with the
// player's options. libmpv may be driven from any thread; the reports are taken on the player's.
std::shared_ptr<MpvMediaPlayer::Launch> MpvMediaPlayer::launch(bool video, MpvPlayerOptions options)
{
    auto launch = std::make_shared<Launch>();
    launch->mpv = MpvLibrary::load(&launch->error);
    const MpvLibrary *mpv = launch->mpv;
    if (!mpv) {
        return launch;
    }
    mpv_handle *handle = mpv->create();
    if (!handle) {
        launch->error = QStringLiteral("libmpv could not create a player.");
        return launch;
    }
    // Options are set between create() and initialize(), because several of them, such as
    // `config`, take effect only if set before the start.
    auto option = [mpv, handle](const char *name, const QString &value) {
        mpv->setOptionString(handle, name, value.toUtf8().constData());
    };
    option("config", QStringLiteral("no"));
    option("load-scripts", QStringLiteral("no"));
    option("ytdl", QStringLiteral("no"));
    option("input-default-bindings", QStringLiteral("no"));
    // Without this the core would quit while it has no file, and the handle must outlive each
    // medium for the next loadfile.
    option("idle", QStringLiteral("yes"));
    // At its end a file stays loaded and paused instead of being closed. Completion is therefore
    // read from `eof-reached`, and a finished medium can still be sought and played again.
    option("keep-open", QStringLiteral("yes"));
    option("loop-file", QStringLiteral("no"));
    option("loop-playlist", QStringLiteral("no"));
    option("audio-display", QStringLiteral("no"));
    // Video is drawn by the app through the render API, which needs the `libmpv` output; with
    // `null` and `vid=no` an audio player decodes no picture.
    option("vo", video ? QStringLiteral("libmpv") : QStringLiteral("null"));
    if (!video) {
        option("vid", QStringLiteral("no"));
    }
    if (!options.audioOutput.isEmpty()) {
        option("ao", options.audioOutput);
    }
    if (const int status = mpv->initialize(handle); status < 0) {
        launch->error = QStringLiteral("libmpv could not start: %1").arg(QString::fromUtf8(mpv->errorString(status)));
        // `launch->handle` is still null here, so the handle is destroyed at this point and not
        // again by Launch.
        mpv->terminateDestroy(handle);
        return launch;
    }
    launch->handle = handle;
    return launch;
}

// Makes the player ready once and returns at once afterwards. Two open() calls may both wait here;
// the first to resume takes the handle, and the other sees `handle_` set and leaves it. When the
// player has gone, nothing of it is touched after the wait.
QCoro::Task<> MpvMediaPlayer::start()
{
    if (handle_) {
        co_return;
    }
    // A copy: the player may go while the handle is made (the handle then goes with the launch).
    const QFuture<std::shared_ptr<Launch>> launching = launching_;
    const QPointer<MpvMediaPlayer> self(this);
    const std::shared_ptr<Launch> launched = co_await launching;
    if (!self || handle_) {
        co_return;
    }
    if (!launched->handle) {
        // A handle taken before (and given back when video could not be drawn) leaves no error.
        throw MediaEngineError(launched->error.isEmpty() ? QStringLiteral("libmpv could not start a player.") : launched->error);
    }
    mpv_ = launched->mpv;
    // From here the player owns the handle, and its destructor ends it.
    handle_ = std::exchange(launched->handle, nullptr);
    mpv_->requestLogMessages(handle_, "warn");
    // libmpv keeps this plain pointer to Shared. It stays valid because the player's destructor
    // ends the handle before its members, `shared_` among them, are released.
    mpv_->streamCbAddRo(handle_, kMemoryScheme, shared_.get(), &Shared::openMemory);
    mpv_->streamCbAddRo(handle_, kStreamScheme, shared_.get(), &Shared::openStream);
    // The format asked for here decides the type drainEvents() casts the value to: int for a flag,
    // double, or int64_t. Change the two together.
    mpv_->observeProperty(handle_, obsPause, "pause", MPV_FORMAT_FLAG);
    mpv_->observeProperty(handle_, obsTime, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_->observeProperty(handle_, obsDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_->observeProperty(handle_, obsEof, "eof-reached", MPV_FORMAT_FLAG);
    mpv_->observeProperty(handle_, obsVolume, "volume", MPV_FORMAT_DOUBLE);
    mpv_->observeProperty(handle_, obsWidth, "dwidth", MPV_FORMAT_INT64);
    mpv_->observeProperty(handle_, obsHeight, "dheight", MPV_FORMAT_INT64);
    if (video_) {
        char api[] = MPV_RENDER_API_TYPE_SW;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api}, {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_->renderContextCreate(&render_, handle_, params) < 0) {
            render_ = nullptr;
            // A video player without a render context is of no use, so the handle is given back
            // and `handle_` is null again, as it was before start().
            mpv_->terminateDestroy(std::exchange(handle_, nullptr));
            throw MediaEngineError(QStringLiteral("libmpv could not draw video."));
        }
        mpv_->renderContextSetUpdateCallback(render_, [](void *data) { static_cast<Shared *>(data)->wake(true); },
                                             shared_.get());
    }
    {
        QMutexLocker locker(&shared_->lock);
        // Set before the wakeup callback is installed, since wake() drops a call that finds no
        // owner and the events would then wait for another one.
        shared_->owner = this;
    }
    mpv_->setWakeupCallback(handle_, [](void *data) { static_cast<Shared *>(data)->wake(false); }, shared_.get());
    // What was asked for while the handle was being made.
    if (rate_ != 1.0) {
        mpv_->setProperty(handle_, "speed", MPV_FORMAT_DOUBLE, &rate_);
    }
    // Applied only if setVolume() was called; otherwise libmpv's own volume stays and is reported
    // through the observed property.
    if (volumeAsked_) {
        mpv_->setProperty(handle_, "volume", MPV_FORMAT_DOUBLE, &*volumeAsked_);
    }
}

// The order matters. Clearing the owner first stops new calls from being queued, and cancelling
// the stream frees a blocked read. The render context must be freed before its handle, and
// terminateDestroy() waits for the core to end. If no open() has taken the handle yet, Launch
// destroys it with its last reference.
MpvMediaPlayer::~MpvMediaPlayer()
{
    {
        QMutexLocker locker(&shared_->lock);
        shared_->owner = nullptr;
    }
    // A read waiting for the network would hold up the engine's shutdown.
    shared_->cancelStream();
    if (render_) {
        mpv_->renderContextSetUpdateCallback(render_, nullptr, nullptr);
        mpv_->renderContextFree(render_);
    }
    if (handle_) {
        mpv_->setWakeupCallback(handle_, nullptr, nullptr);
        mpv_->terminateDestroy(handle_);
    }
}

QCoro::Task<> MpvMediaPlayer::open(MediaSource source, bool play)
{
    // The first medium makes the player's handle (and opens libmpv the first time in the run) on a
    // worker, so the interface keeps drawing meanwhile.
    const QPointer<MpvMediaPlayer> self(this);
    // Throws when the handle cannot be made, before the current medium is disturbed.
    co_await start();
    if (!self) {
        co_return;
    }
    QByteArray target;
    // The medium streamed before goes; its reads end now.
    shared_->cancelStream();
    if (!source.filePath.isEmpty()) {
        target = source.filePath.toUtf8();
    } else if (!source.bytes.isEmpty()) {
        QMutexLocker locker(&shared_->lock);
        shared_->memory = std::move(source.bytes);
        // The scheme picks openMemory() or openStream(); the rest of the name is a filler that
        // those callbacks ignore.
        target = QByteArray(kMemoryScheme) + "://medium";
    } else if (source.stream) {
        QMutexLocker locker(&shared_->lock);
        shared_->stream = std::move(source.stream);
        target = QByteArray(kStreamScheme) + "://medium";
    } else {
        throw MediaEngineError(QStringLiteral("Nothing to play."));
    }
    SharedPromise<void> promise;
    const SharedFuture<void> opened = promise.future();
    // Stored before loadfile is sent, so that the event reporting the result finds the promise to
    // settle.
    shared_->opening = promise;
    // Until the new file has loaded, playing() is false, seek() is ignored and renderFrame() gives
    // a null image.
    loaded_ = false;
    ended_ = false;
    // Set before loading, so that a medium opened with `play` false does not sound for a moment
    // first.
    setFlag("pause", !play);
    const char *command[] = {"loadfile", target.constData(), "replace", nullptr};
    if (const int status = mpv_->command(handle_, command); status < 0) {
        // A refused command brings no file event, so the promise is dropped here and the caller
        // gets the exception directly.
        shared_->opening.reset();
        throw MediaEngineError(QString::fromUtf8(mpv_->errorString(status)));
    }
    co_await opened;
}

void MpvMediaPlayer::setFlag(const char *name, bool value)
{
    if (!handle_) {
        return;
    }
    // libmpv reads a flag property through a pointer to int, not bool.
    int flag = value ? 1 : 0;
    mpv_->setProperty(handle_, name, MPV_FORMAT_FLAG, &flag);
}

void MpvMediaPlayer::play()
{
    if (ended_) {
        // At the end of a file kept open, playing starts over.
        seek(microseconds(0));
    }
    setFlag("pause", false);
}

void MpvMediaPlayer::pause()
{
    setFlag("pause", true);
}

// Ignored until a file has loaded. The time is sent as text in seconds, so 1500000 microseconds
// become "1.500000"; QByteArray::number writes a point whatever the locale. `exact` asks for the
// precise moment rather than the nearest keyframe.
void MpvMediaPlayer::seek(microseconds position)
{
    if (!loaded_) {
        return;
    }
    const QByteArray seconds = QByteArray::number(double(position.count()) / 1e6, 'f', 6);
    const char *command[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
    mpv_->command(handle_, command);
    // Lets position() give the target at once, before libmpv's next time report replaces it.
    position_ = position;
}

void MpvMediaPlayer::setRate(double rate)
{
    // Kept even without a handle; start() applies it when the handle has been made.
    rate_ = rate;
    if (handle_) {
        mpv_->setProperty(handle_, "speed", MPV_FORMAT_DOUBLE, &rate);
    }
}

void MpvMediaPlayer::setVolume(double volume)
{
    // Brings the value into range: 130 becomes 100 and -5 becomes 0. The request is kept apart
    // from `volume_`, which holds what libmpv last reported.
    double value = std::clamp(volume, 0.0, 100.0);
    volumeAsked_ = value;
    if (handle_) {
        mpv_->setProperty(handle_, "volume", MPV_FORMAT_DOUBLE, &value);
    }
}

bool MpvMediaPlayer::playing() const
{
    // All three come from reports handled in drainEvents(), so play() and pause() change the
    // answer only once libmpv has confirmed them.
    return loaded_ && !paused_ && !ended_;
}

QImage MpvMediaPlayer::renderFrame(QSize size)
{
    if (!render_ || size.isEmpty() || !loaded_) {
        return {};
    }
    // Four bytes a pixel in the order red, green, blue, unused, which is what "rgb0" names below;
    // the two must agree. libmpv writes straight into the image's memory, using its line length as
    // the stride.
    QImage image(size, QImage::Format_RGBX8888);
    image.fill(Qt::black);
    int dimensions[2] = {size.width(), size.height()};
    char format[] = "rgb0";
    size_t stride = size_t(image.bytesPerLine());
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dimensions},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_->renderContextUpdate(render_);
    if (mpv_->renderContextRender(render_, params) < 0) {
        return {};
    }
    return image;
}

// Runs on the player's thread after a wake. One wake may stand for several events, so it reads
// until none is left; a timeout of 0 keeps it from blocking the interface. An event's data is
// valid only until the next waitEvent() call, so values are copied out before then.
void MpvMediaPlayer::drainEvents()
{
    // A report's listener may close this player.
    const QPointer<MpvMediaPlayer> self(this);
    while (self && handle_) {
        mpv_event *event = mpv_->waitEvent(handle_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) {
            return;
        }
        // Compared with the state after the event, so playingChanged is emitted only on a real
        // change, whichever of the three flags caused it.
        const bool wasPlaying = playing();
        switch (event->event_id) {
        case MPV_EVENT_LOG_MESSAGE: {
            const auto *message = static_cast<mpv_event_log_message *>(event->data);
            qCWarning(lcMpv).noquote() << message->prefix << QString::fromUtf8(message->text).trimmed();
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            loaded_ = true;
            if (shared_->opening) {
                // Taken out before it is settled, so that it is used once and a following open()
                // can store its own.
                SharedPromise<void> opening = *std::exchange(shared_->opening, std::nullopt);
                opening.trySetValue();
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<mpv_event_end_file *>(event->data);
            // Other reasons are passed over: replacing a medium also ends the old file, and that
            // must not fail the new one's opening. An error before the file has loaded goes to
            // whoever awaits open(); a later one is sent as errorOccurred.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                const QString reason = QString::fromUtf8(mpv_->errorString(end->error));
                loaded_ = false;
                if (shared_->opening) {
                    SharedPromise<void> opening = *std::exchange(shared_->opening, std::nullopt);
                    opening.trySetException(std::make_exception_ptr(MediaEngineError(reason)));
                } else {
                    emit errorOccurred(reason);
                }
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<mpv_event_property *>(event->data);
            // An observed property without a value, such as the duration when no file is loaded,
            // arrives with no format and no data to read.
            const bool has = property->format != MPV_FORMAT_NONE && property->data;
            switch (event->reply_userdata) {
            case obsPause:
                // No value counts as paused, so playing() does not claim playback without a
                // report.
                paused_ = has ? *static_cast<int *>(property->data) != 0 : true;
                break;
            case obsTime:
                if (has) {
                    // Seconds become whole microseconds, 1.25 giving 1250000; rounding keeps a
                    // product just below a whole number from losing one.
                    position_ = microseconds(qint64(std::llround(*static_cast<double *>(property->data) * 1e6)));
                    emit positionChanged(position_.count());
                }
                break;
            case obsDuration:
                if (has) {
                    duration_ = microseconds(qint64(std::llround(*static_cast<double *>(property->data) * 1e6)));
                    emit durationChanged(duration_.count());
                }
                break;
            case obsEof: {
                const bool ended = has && *static_cast<int *>(property->data) != 0;
                // Emits completed once for each arrival at the end. Seeking back makes the
                // property false, which clears `ended_` and lets the next end be reported.
                if (ended && !ended_) {
                    ended_ = true;
                    emit completed();
                } else if (!ended) {
                    ended_ = false;
                }
                break;
            }
            case obsVolume:
                if (has) {
                    volume_ = *static_cast<double *>(property->data);
                    emit volumeChanged(volume_);
                }
                break;
            case obsWidth:
            case obsHeight:
                if (has) {
                    const int value = int(*static_cast<int64_t *>(property->data));
                    (event->reply_userdata == obsWidth ? width_ : height_) = value;
                    // Width and height arrive as separate events, so nothing is emitted until both
                    // are known. Later changes pass through a mixed size: going from 640x480 to
                    // 1280x720, width first, emits 1280x480 and then 1280x720.
                    if (width_ && height_) {
                        emit videoSizeChanged(*width_, *height_);
                    }
                }
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
        // The cases above touch no member after emitting, and this check comes before playing()
        // reads any, since a listener may have deleted the player.
        if (!self) {
            return;
        }
        if (wasPlaying != playing()) {
            emit playingChanged(playing());
        }
    }
}

MediaPlayerFactory mpvPlayerFactory(MpvPlayerOptions options)
{
    // The options are held by value in the returned function, so it can outlive the caller's copy
    // and make any number of players.
    return [options](bool video) -> std::unique_ptr<MediaPlayer> { return std::make_unique<MpvMediaPlayer>(video, options); };
}

} // namespace vardek
