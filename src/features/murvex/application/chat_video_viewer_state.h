#pragma once

// The state of the full-screen video viewer: opening (streamed by byte ranges that the chat's own
// client reads, ChatStorageStream, when the first range can be read; else from the file's bytes
// in memory: the engine never gets an address or a token), the player's reports, the controls that
// hide 2.5 s after the last activity while the video plays, seeking with the slider, replay near
// the end, volume, the chat's one-player claim and the display kept awake while it plays.

#include "core/async/clock.h"
#include "core/network/murvex_client.h"
#include "features/murvex/application/chat_storage_stream.h"
#include "features/murvex/domain/murvex_message.h"
#include "platform/media_player.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vardek::murvex {

class ChatVideoViewerState : public QObject {
    Q_OBJECT
public:
    using microseconds = std::chrono::microseconds;
    struct Dependencies {
        Clock *clock = nullptr;
        MediaPlayerFactory players;
        // A byte range of the stored file (MurvexClient::getStorageRange); none: no streaming.
        std::function<QCoro::Task<MurvexClient::StoredRange>(QString storageKey, qint64 first, qint64 last)> fetchRange;
        ChatStorageStream::Options streamOptions;
        // The whole file (the shared byte cache).
        std::function<QCoro::Task<QByteArray>(QString storageKey)> bytes;
        // Keeps the display on while the returned hold lives (null: nothing to hold).
        std::function<std::shared_ptr<void>()> keepDisplayOn;
    };
    static constexpr std::chrono::milliseconds kHideAfter{2500};

    ChatVideoViewerState(MurvexAttachment attachment, std::optional<QString> clockLabel, Dependencies dependencies,
                         QObject *parent = nullptr);
    ~ChatVideoViewerState() override;

    // Opens the medium and starts playing.
    QCoro::Task<> open();

    void playPause();
    void onSurfaceTap();
    void showControls();
    void pointerMoved();
    void seekStarted();
    void seekChanged(double milliseconds);
    void seekEnded(double milliseconds);
    void setVolume(double volume);
    void toggleVolumeSlider();

    bool ready() const { return ready_; }
    bool failed() const { return failed_; }
    bool playing() const { return playing_; }
    bool hasPlayed() const { return hasPlayed_; }
    bool controlsVisible() const { return controlsVisible_; }
    bool volumeSliderShown() const { return volumeSliderShown_; }
    bool seeking() const { return seeking_; }
    bool hideTimerRunning() const { return hideArmed_; }
    bool streamed() const { return streamed_; }
    microseconds position() const { return position_; }
    microseconds duration() const { return duration_; }
    double volume() const { return volume_; }
    std::optional<int> videoWidth() const { return videoWidth_; }
    std::optional<int> videoHeight() const { return videoHeight_; }
    bool showsPlayMark() const { return ready_ && !playing_ && !hasPlayed_ && !failed_; }
    double sliderRange() const;
    double sliderValue() const;
    QString positionLabel() const;
    QString lengthLabel() const;
    MediaPlayer *player() const { return player_.get(); }

signals:
    void changed();
    void frameReady();

private:
    void subscribe(MediaPlayer *player);
    void setPlaying(bool playing);
    void armHide();
    void cancelHide();
    void fail();

    MurvexAttachment attachment_;
    std::optional<QString> clockLabel_;
    Dependencies deps_;
    std::unique_ptr<MediaPlayer> player_;
    std::shared_ptr<ChatStorageStream> stream_;
    std::unique_ptr<TimerHandle> hideTimer_;
    std::shared_ptr<void> wake_;
    bool opened_ = false;
    bool hideArmed_ = false;
    bool streamed_ = false;
    bool playing_ = false;
    bool hasPlayed_ = false;
    bool ready_ = false;
    bool failed_ = false;
    bool controlsVisible_ = true;
    bool seeking_ = false;
    bool volumeSliderShown_ = false;
    microseconds position_{0};
    microseconds duration_{0};
    double seekValue_ = 0;
    double volume_ = 100;
    std::optional<int> videoWidth_;
    std::optional<int> videoHeight_;
};

} // namespace vardek::murvex
