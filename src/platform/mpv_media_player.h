#pragma once

// A MediaPlayer on libmpv: one libmpv handle per player (players do not share playback), reports
// taken from observed properties on the UI thread, looping off and the file kept open at its end
// (so that the end can be reported and playback can seek back). Audio players have no video
// output; video players draw through the render API in software (`renderFrame`), so that a frame
// can be drawn anywhere, offscreen included.
//
// Media in memory and media the app streams itself (MediaByteStream) go through custom read-only
// streams, never a temporary file; the engine opens no address of its own (no network, so no
// redirect it could follow with a credential). A streamed medium's reads are cancelled before the
// player goes or opens another medium. libmpv's own messages are taken at "warn" and passed to
// the app's log.

#include "platform/media_player.h"

#include <QFuture>
#include <QImage>

#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace vardek {

struct MpvLibrary;

struct MpvPlayerOptions {
    // libmpv's "ao" ("null" in tests); empty keeps libmpv's choice.
    QString audioOutput;
};

class MpvMediaPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    // Begins making the player's libmpv handle on a worker thread (opening libmpv the first time in
    // the run) and returns at once; the first open() waits for it and throws MediaEngineError when
    // libmpv cannot be loaded or started. A rate or volume set meanwhile is applied then.
    MpvMediaPlayer(bool video, MpvPlayerOptions options = {}, QObject *parent = nullptr);
    ~MpvMediaPlayer() override;

    QCoro::Task<> open(MediaSource source, bool play) override;
    void play() override;
    void pause() override;
    void seek(microseconds position) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;

    bool playing() const override;
    microseconds position() const override { return position_; }
    microseconds duration() const override { return duration_; }
    double volume() const override { return volume_; }
    std::optional<int> videoWidth() const override { return width_; }
    std::optional<int> videoHeight() const override { return height_; }
    QImage renderFrame(QSize size) override;

private:
    struct Shared;
    struct Launch;
    static std::shared_ptr<Launch> launch(bool video, MpvPlayerOptions options);
    QCoro::Task<> start();
    void drainEvents();
    void setFlag(const char *name, bool value);

    QFuture<std::shared_ptr<Launch>> launching_;
    double rate_ = 1.0;
    std::optional<double> volumeAsked_;

    const MpvLibrary *mpv_ = nullptr;
    mpv_handle *handle_ = nullptr;
    mpv_render_context *render_ = nullptr;
    std::shared_ptr<Shared> shared_;
    bool video_ = false;
    bool paused_ = true;
    bool loaded_ = false;
    bool ended_ = false;
    microseconds position_{0};
    microseconds duration_{0};
    double volume_ = 100;
    std::optional<int> width_;
    std::optional<int> height_;
};

// Players of libmpv for the chat's views.
MediaPlayerFactory mpvPlayerFactory(MpvPlayerOptions options = {});

} // namespace vardek
