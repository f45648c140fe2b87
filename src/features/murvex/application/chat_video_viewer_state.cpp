/*
 * Drives one video from opening to teardown and turns the player's signals into the values the
 * screen reads. open() works once: it picks a source, connects the signals through subscribe() and
 * then opens the player, whose reports update position, duration, volume and picture size.
 * playPause() only instructs the player; playing_ follows when the report reaches setPlaying(),
 * which also handles the playback claim, the display hold and the hide timer. State changes are
 * announced with changed(), after which the screen can read the getters again. fail() is final: it
 * drops the player, and setPlaying() does nothing from then on.
 */
#include "features/murvex/application/chat_video_viewer_state.h"

#include "features/murvex/application/chat_media_cache.h"
#include "features/murvex/domain/chat_media_rules.h"

#include <QPointer>

namespace vardek::murvex {

ChatVideoViewerState::ChatVideoViewerState(MurvexAttachment attachment, std::optional<QString> clockLabel,
                                           Dependencies dependencies, QObject *parent)
    : QObject(parent), attachment_(std::move(attachment)), clockLabel_(std::move(clockLabel)), deps_(std::move(dependencies))
{
    // An empty label counts as none, so that lengthLabel() can fall back to 0:00.
    if (clockLabel_ && clockLabel_->isEmpty()) {
        clockLabel_.reset();
    }
}

ChatVideoViewerState::~ChatVideoViewerState()
{
    // The stream is shared and may outlive the viewer, so the handler that captured this object
    // has to go first.
    if (stream_) {
        stream_->setFailureHandler(nullptr, nullptr);
    }
    releaseChatPlayback(this);
    cancelHide();
    if (player_) {
        // Disconnected before it is destroyed, so that signals sent during the player's teardown
        // cannot run slots on a half-destroyed viewer.
        player_->disconnect(this);
        player_.reset();
    }
    wake_.reset();
}

QCoro::Task<> ChatVideoViewerState::open()
{
    if (std::exchange(opened_, true)) {
        co_return;
    }
    // The viewer can be destroyed during a co_await, and the coroutine does not keep it alive, so
    // self is checked before members are touched again.
    QPointer<ChatVideoViewerState> self(this);
    try {
        player_ = deps_.players(true);
        MediaSource source;
        std::shared_ptr<ChatStorageStream> stream;
        if (deps_.fetchRange) {
            // The reader owns copies of the function and the storage key, so it does not depend on
            // the viewer's lifetime.
            ChatStorageStream::FetchRange ranges = [fetch = deps_.fetchRange, key = attachment_.storageKey](qint64 first,
                                                                                                         qint64 last) {
                return fetch(key, first, last);
            };
            const ChatStorageStream::Options options = deps_.streamOptions;
            stream = co_await ChatStorageStream::open(std::move(ranges), options);
            if (!self) {
                co_return;
            }
        }
        if (stream) {
            // A range that fails later (a refusal, a redirect to another origin) ends playback.
            stream->setFailureHandler(this, [this] { fail(); });
            stream_ = stream;
            source = MediaSource::streamed(stream);
        } else {
            QByteArray bytes = co_await deps_.bytes(attachment_.storageKey);
            if (!self) {
                co_return;
            }
            source = MediaSource::memory(std::move(bytes));
        }
        streamed_ = stream != nullptr;
        MediaPlayer *player = player_.get();
        // Connected before opening, so that errors, length and picture size reported while the
        // medium loads are not missed.
        subscribe(player);
        co_await player->open(std::move(source), true);
        // An error reported during the wait has already run fail(), which destroyed the player, so
        // the raw pointer must not be used past this check.
        if (!self || failed_) {
            co_return;
        }
        ready_ = true;
        position_ = player->position();
        // A zero length must not overwrite one that durationChanged has already delivered.
        if (player->duration() > microseconds(0)) {
            duration_ = player->duration();
        }
        volume_ = player->volume();
        // setPlaying(true) may thus run twice, from the signal and from here; the second run keeps
        // an existing display hold and restarts the hide timer.
        if (player->playing()) {
            setPlaying(true);
        }
        emit changed();
    } catch (...) {
        if (self) {
            fail();
        }
    }
}

// Ends playback for good. ready_ becomes true as well, so a screen that waits for the opening
// stops waiting and learns the outcome from failed_. opened_ stays set, so open() does not try
// again.
void ChatVideoViewerState::fail()
{
    if (player_) {
        player_->disconnect(this);
        player_.reset();
    }
    releaseChatPlayback(this);
    cancelHide();
    wake_.reset();
    playing_ = false;
    failed_ = true;
    ready_ = true;
    emit changed();
}

void ChatVideoViewerState::subscribe(MediaPlayer *player)
{
    connect(player, &MediaPlayer::errorOccurred, this, [this](const QString &message) {
        if (!message.trimmed().isEmpty()) {
            fail();
        }
    });
    connect(player, &MediaPlayer::playingChanged, this, [this](bool playing) { setPlaying(playing); });
    connect(player, &MediaPlayer::positionChanged, this, [this](qint64 us) {
        // Reports are dropped during a drag, when the slider shows seekValue_ instead of
        // position_.
        if (!seeking_) {
            position_ = microseconds(us);
            emit changed();
        }
    });
    connect(player, &MediaPlayer::durationChanged, this, [this](qint64 us) {
        if (us > 0) {
            duration_ = microseconds(us);
            emit changed();
        }
    });
    connect(player, &MediaPlayer::volumeChanged, this, [this](double volume) {
        volume_ = volume;
        emit changed();
    });
    connect(player, &MediaPlayer::videoSizeChanged, this, [this](int width, int height) {
        bool moved = false;
        // A side that is zero or negative keeps its last value: 1920x1080 followed by 1920x0
        // changes nothing and emits nothing.
        if (width > 0 && videoWidth_ != width) {
            videoWidth_ = width;
            moved = true;
        }
        if (height > 0 && videoHeight_ != height) {
            videoHeight_ = height;
            moved = true;
        }
        if (moved) {
            emit changed();
        }
    });
    connect(player, &MediaPlayer::frameReady, this, &ChatVideoViewerState::frameReady);
}

void ChatVideoViewerState::setPlaying(bool playing)
{
    if (failed_) {
        return;
    }
    playing_ = playing;
    if (playing) {
        hasPlayed_ = true;
        // The claim can outlast the viewer or its player, so the pause callback checks both.
        claimChatPlayback(this, [self = QPointer<ChatVideoViewerState>(this)] {
            if (self && self->player_) {
                self->player_->pause();
            }
        });
        if (!wake_ && deps_.keepDisplayOn) {
            wake_ = deps_.keepDisplayOn();
        }
        armHide();
    } else {
        // Paused: the display may sleep again, and the controls stay up because no timer is left
        // to hide them. hasPlayed_ stays true, so the play mark does not return.
        wake_.reset();
        controlsVisible_ = true;
        cancelHide();
    }
    emit changed();
}

void ChatVideoViewerState::cancelHide()
{
    hideArmed_ = false;
    hideTimer_.reset();
}

void ChatVideoViewerState::armHide()
{
    // Dropping the old timer first makes each call restart the full 2.5 s. Nothing is armed while
    // paused or with the controls already hidden.
    cancelHide();
    if (!playing_ || !controlsVisible_) {
        return;
    }
    hideArmed_ = true;
    hideTimer_ = deps_.clock->schedule(kHideAfter, [this] {
        hideArmed_ = false;
        if (playing_) {
            controlsVisible_ = false;
            volumeSliderShown_ = false;
            emit changed();
        }
    });
}

void ChatVideoViewerState::playPause()
{
    if (!player_) {
        return;
    }
    // Asks the player itself, since playing_ changes only with its report.
    if (player_->playing()) {
        player_->pause();
        return;
    }
    if (chatVideoPlayRestarts(player_->position(), player_->duration())) {
        player_->seek(microseconds(0));
    }
    player_->play();
}

void ChatVideoViewerState::onSurfaceTap()
{
    if (!playing_) {
        showControls();
        return;
    }
    controlsVisible_ = !controlsVisible_;
    if (!controlsVisible_) {
        volumeSliderShown_ = false;
        cancelHide();
    } else {
        armHide();
    }
    emit changed();
}

void ChatVideoViewerState::showControls()
{
    controlsVisible_ = true;
    armHide();
    emit changed();
}

void ChatVideoViewerState::pointerMoved()
{
    // With the controls already visible, a move only restarts the timer; changed() is not emitted
    // for each pointer event.
    if (controlsVisible_) {
        armHide();
    } else {
        showControls();
    }
}

void ChatVideoViewerState::seekStarted()
{
    seeking_ = true;
    seekValue_ = sliderValue();
    cancelHide();
    emit changed();
}

void ChatVideoViewerState::seekChanged(double milliseconds)
{
    seekValue_ = milliseconds;
    emit changed();
}

void ChatVideoViewerState::seekEnded(double milliseconds)
{
    seeking_ = false;
    if (player_) {
        player_->seek(std::chrono::milliseconds(std::llround(milliseconds)));
    }
    // seekStarted() stopped the timer so the controls could not vanish during the drag; the
    // countdown begins again here if the video plays.
    armHide();
    emit changed();
}

void ChatVideoViewerState::setVolume(double volume)
{
    volume_ = std::clamp(volume, 0.0, 100.0);
    if (player_) {
        player_->setVolume(volume_);
    }
    armHide();
    emit changed();
}

void ChatVideoViewerState::toggleVolumeSlider()
{
    volumeSliderShown_ = !volumeSliderShown_;
    armHide();
    emit changed();
}

double ChatVideoViewerState::sliderRange() const
{
    // Milliseconds from microseconds: a duration of 90,500,000 gives 90500.0. While the duration
    // is unknown the position serves as the range, and the floor of 1.0 keeps the slider from
    // having an empty range.
    const double ms = duration_ >= microseconds(1) ? duration_.count() / 1000.0 : position_.count() / 1000.0;
    return std::max(1.0, ms);
}

double ChatVideoViewerState::sliderValue() const
{
    if (seeking_) {
        return seekValue_;
    }
    return std::clamp(position_.count() / 1000.0, 0.0, sliderRange());
}

QString ChatVideoViewerState::positionLabel() const
{
    // Uses the slider's value, so the label follows the thumb during a drag; fractions of a
    // millisecond are cut off.
    return formatMediaClock(std::chrono::milliseconds(qint64(sliderValue())));
}

QString ChatVideoViewerState::lengthLabel() const
{
    if (duration_ >= microseconds(1)) {
        return formatMediaClock(duration_);
    }
    return clockLabel_.value_or(QStringLiteral("0:00"));
}

} // namespace vardek::murvex
