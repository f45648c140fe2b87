#pragma once

// One player of the media engine, as the chat's views use it: open a medium (a local file, bytes
// held in memory, or bytes the app reads itself on demand), play, pause, seek, set the rate and
// the volume, and hear back playing, position, length, completion, volume, the video's size and
// errors. Looping is always off. Reports arrive on the UI thread.
//
// The engine is never given an address or a credential: it could follow a redirect with them on
// its own. A medium behind a service is read by the app's own client and handed over as a
// MediaByteStream.
//
// The views hold players through this interface so that tests drive a fake one.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QImage;
class QSize;

namespace vardek {

// Bytes of a medium that the app reads itself and the engine asks for as it plays. Called from
// the engine's own threads; `size` and `read` may block until the bytes are there.
class MediaByteStream {
public:
    virtual ~MediaByteStream() = default;
    // The medium's length in bytes, or -1 when it is not known.
    virtual qint64 size() = 0;
    // Up to `max` bytes from `offset` into `buffer`: how many were read, 0 at the end, -1 on a
    // failure (and at once once cancelled).
    virtual qint64 read(qint64 offset, char *buffer, qint64 max) = 0;
    // Makes a waiting read and every later one fail at once. From any thread; never blocks.
    virtual void cancel() = 0;
};

struct MediaSource {
    // Exactly one of these is used, in this order.
    QString filePath;
    QByteArray bytes;
    std::shared_ptr<MediaByteStream> stream;

    static MediaSource file(QString path) { return {std::move(path), {}, {}}; }
    static MediaSource memory(QByteArray bytes) { return {{}, std::move(bytes), {}}; }
    static MediaSource streamed(std::shared_ptr<MediaByteStream> stream) { return {{}, {}, std::move(stream)}; }
};

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    using microseconds = std::chrono::microseconds;

    explicit MediaPlayer(QObject *parent = nullptr) : QObject(parent) {}
    ~MediaPlayer() override = default;

    // Completes once the medium is open (its length known when it has one); throws
    // MediaEngineError when it cannot be opened.
    virtual QCoro::Task<> open(MediaSource source, bool play) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(microseconds position) = 0;
    virtual void setRate(double rate) = 0;
    // 0 to 100.
    virtual void setVolume(double volume) = 0;

    virtual bool playing() const = 0;
    virtual microseconds position() const = 0;
    virtual microseconds duration() const = 0;
    virtual double volume() const = 0;
    virtual std::optional<int> videoWidth() const = 0;
    virtual std::optional<int> videoHeight() const = 0;
    // The current video frame drawn at `size` (software rendering); a null image without video.
    virtual QImage renderFrame(QSize size);

signals:
    void playingChanged(bool playing);
    void positionChanged(qint64 microseconds);
    void durationChanged(qint64 microseconds);
    void completed();
    void errorOccurred(const QString &message);
    void volumeChanged(double volume);
    void videoSizeChanged(int width, int height);
    // A new video frame can be drawn.
    void frameReady();
};

// Makes a player for audio only (no video output) or for video.
using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>(bool video)>;

} // namespace vardek
