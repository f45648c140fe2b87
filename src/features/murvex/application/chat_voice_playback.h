#pragma once

// The playback state of one voice note or audio attachment in a bubble: loading on the first play
// or seek (the note's bytes written to a playback copy in the private run folder, deleted when the
// player closes), a shown position extrapolated between the engine's reports at the current rate
// that never jumps back while a start is pending, seeking and scrubbing on the waveform, the rate
// cycle, the end (back to 0, paused), and the chat's one-player-at-a-time claim.
//
// Time comes from the injected Clock (a 60 ms display clock while the note plays); the player
// from the injected factory; the bytes from the injected reader (the shared byte cache, or the
// local copy of a note not yet uploaded).

#include "core/async/clock.h"
#include "features/murvex/domain/murvex_message.h"
#include "features/murvex/domain/voice_shape.h"
#include "platform/media_player.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vardek::murvex {

class ChatVoicePlayback : public QObject {
    Q_OBJECT
public:
    using microseconds = std::chrono::microseconds;
    struct Dependencies {
        Clock *clock = nullptr;
        MediaPlayerFactory players;
        std::function<QCoro::Task<QByteArray>(MurvexAttachment)> noteBytes;
        // The private folder of playback copies.
        QString folder;
    };

    ChatVoicePlayback(MurvexAttachment attachment, Dependencies dependencies, QObject *parent = nullptr);
    ~ChatVoicePlayback() override;

    const MurvexAttachment &attachment() const { return attachment_; }
    // An unsent note replaced by the stored one: the player closes, the claim is released, the
    // waveform resets (a shape for the new key is applied by the caller).
    void setAttachment(MurvexAttachment attachment);
    void applyShape(const VoiceShape &shape);

    void toggle();
    void seek(double fraction);
    void endScrub();
    void cycleRate();

    bool loading() const { return loading_; }
    bool playing() const { return playing_; }
    microseconds shownPosition() const { return shown_; }
    microseconds length() const;
    double rate() const { return rate_; }
    const QList<double> &levels() const { return levels_; }
    double progress() const;
    bool showsPlayhead() const { return playing_ || shown_ >= microseconds(1); }
    QString clockLabel() const;
    QString rateLabel() const;
    MediaPlayer *player() const { return player_.get(); }
    QString playbackCopyPath() const { return tempPath_; }
    // The 60 ms display clock is running (only while the note plays or is about to).
    bool displayClockRunning() const { return ticking_; }

signals:
    void changed();

private:
    QCoro::Task<> load(bool play);
    void subscribe(MediaPlayer *player);
    void armClock(MediaPlayer *player);
    void keepClock();
    void applyPlayback(microseconds reported, bool playing, microseconds reportedDuration);
    microseconds shownFor(microseconds reported) const;
    void anchorPlayback(microseconds position);
    void finishPlayback();
    void takeSpeaker();
    void yieldSpeaker();
    void closePlayer();
    QString mediaFile(const QByteArray &bytes);

    MurvexAttachment attachment_;
    Dependencies deps_;
    std::unique_ptr<MediaPlayer> player_;
    std::unique_ptr<TimerHandle> clockTimer_;
    QString tempPath_;
    bool loading_ = false;
    bool playing_ = false;
    bool ticking_ = false;
    microseconds shown_{0};
    microseconds playerDuration_{0};
    std::optional<QDateTime> anchorTime_;
    microseconds anchorPosition_{0};
    bool startPending_ = false;
    bool finished_ = false;
    bool scrubbing_ = false;
    double rate_ = 1.0;
    std::optional<double> pendingSeek_;
    microseconds waveformDuration_{0};
    QList<double> levels_;
    // Bumped when the attachment changes, so a load of the old note stops.
    int generation_ = 0;
};

} // namespace vardek::murvex
