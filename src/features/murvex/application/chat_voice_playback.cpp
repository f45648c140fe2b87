/*
 * Plays one voice note: a tap or a seek fetches the bytes, writes them to a temporary file, opens
 * a player on it and then keeps a displayed position moving. While no player exists, toggle() and
 * seek() lead to load(); afterwards they drive the player directly. Engine signals and the display
 * tick meet in applyPlayback(), which reconciles the reported position with an estimate from the
 * clock. That estimate starts from an anchor, a time and a position, which has to be renewed when
 * the rate or the position changes. After each wait load() checks that the object still exists and
 * still holds the same note.
 */
#include "features/murvex/application/chat_voice_playback.h"

#include "features/murvex/application/chat_file_opener.h"
#include "features/murvex/application/chat_media_cache.h"
#include "features/murvex/domain/chat_media_rules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vardek::murvex {

namespace {

constexpr std::chrono::milliseconds kDisplayTick{60};
// Twenty equal bars stand in until a waveform arrives, and again when a shape comes without bars.
const QList<double> kFlatLevels(20, 0.35);

} // namespace

ChatVoicePlayback::ChatVoicePlayback(MurvexAttachment attachment, Dependencies dependencies, QObject *parent)
    : QObject(parent), attachment_(std::move(attachment)), deps_(std::move(dependencies)), levels_(kFlatLevels)
{
}

// The tick callback holds a bare this and reads player_, so its timer handle is dropped before the
// player goes.
ChatVoicePlayback::~ChatVoicePlayback()
{
    releaseChatPlayback(this);
    clockTimer_.reset();
    closePlayer();
}

void ChatVoicePlayback::setAttachment(MurvexAttachment attachment)
{
    // The same key means the same audio: only the metadata is replaced, and a running playback or
    // load goes on undisturbed.
    if (attachment.storageKey == attachment_.storageKey) {
        attachment_ = std::move(attachment);
        return;
    }
    attachment_ = std::move(attachment);
    // A load suspended in a wait sees the new number and discards its result. Clearing loading_
    // below lets the new note start its own load without waiting for the old one. The chosen rate
    // is kept.
    ++generation_;
    clockTimer_.reset();
    ticking_ = false;
    closePlayer();
    releaseChatPlayback(this);
    loading_ = false;
    playing_ = false;
    shown_ = microseconds(0);
    playerDuration_ = microseconds(0);
    anchorTime_.reset();
    startPending_ = false;
    finished_ = false;
    pendingSeek_.reset();
    levels_ = kFlatLevels;
    waveformDuration_ = microseconds(0);
    emit changed();
}

void ChatVoicePlayback::applyShape(const VoiceShape &shape)
{
    levels_ = shape.bars.isEmpty() ? kFlatLevels : shape.bars;
    // A shape without a duration leaves the earlier waveform duration in place.
    if (shape.durationUs > 0) {
        waveformDuration_ = microseconds(shape.durationUs);
    }
    emit changed();
}

ChatVoicePlayback::microseconds ChatVoicePlayback::length() const
{
    return voiceNoteLength(playerDuration_, waveformDuration_, attachment_.durationSec);
}

double ChatVoicePlayback::progress() const
{
    return voiceProgress(shown_, length());
}

QString ChatVoicePlayback::clockLabel() const
{
    return voiceClockLabel(playing_, shown_, length());
}

QString ChatVoicePlayback::rateLabel() const
{
    return voiceRateLabel(rate_);
}

void ChatVoicePlayback::toggle()
{
    // Without a player the tap starts a load that plays once opened; a tap while a load is running
    // does nothing.
    if (!player_) {
        if (!loading_) {
            load(true);
        }
        return;
    }
    if (!player_->playing() || finished_) {
        finished_ = false;
        // Set before play() because the engine may still report "not playing" for a moment: the
        // flag keeps the display clock running and stops applyPlayback() from dropping the anchor.
        // It stays set until a pause, the end or a yield.
        startPending_ = true;
        takeSpeaker();
        if (shown_ == microseconds(0)) {
            player_->seek(microseconds(0));
        }
        anchorPlayback(std::max(shown_, player_->position()));
        player_->setRate(rate_);
        player_->play();
        playing_ = true;
        keepClock();
        emit changed();
        return;
    }
    // Cleared before pause(), so that the playingChanged handler, which also updates playing_,
    // finds no pending start and does not arm the clock again.
    startPending_ = false;
    anchorTime_.reset();
    player_->pause();
}

void ChatVoicePlayback::seek(double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    finished_ = false;
    // From here until endScrub() applyPlayback() ignores the engine's reports, which would
    // otherwise pull the playhead away from the drag. Each drag therefore has to end with
    // endScrub().
    scrubbing_ = true;
    const microseconds total = length();
    if (total > microseconds(0)) {
        // A fraction of 0.25 in a note of 8 s gives 8,000,000 * 0.25 = 2,000,000 microseconds,
        // shown at once without waiting for the engine.
        const microseconds target(qint64(double(total.count()) * fraction));
        anchorPlayback(target);
        shown_ = target;
        emit changed();
    }
    if (!player_) {
        // The fraction is kept rather than a time, since the real length may be known only after
        // opening. A later seek during the load overwrites it.
        pendingSeek_ = fraction;
        if (!loading_) {
            load(false);
        }
        return;
    }
    if (total > microseconds(0)) {
        player_->seek(microseconds(qint64(double(total.count()) * fraction)));
    }
}

void ChatVoicePlayback::endScrub()
{
    scrubbing_ = false;
    const microseconds total = length();
    // The end check in applyPlayback() was suspended during the drag, so a drag to the very end is
    // finished here.
    if (player_ && total > microseconds(0) && shown_ >= total) {
        finishPlayback();
    }
}

void ChatVoicePlayback::cycleRate()
{
    rate_ = nextVoiceRate(rate_);
    // The new rate must count only from now on. With an anchor at 0 and 4 s elapsed at rate 1,
    // switching to rate 2 without a new anchor would make the estimate jump from 4 s to 8 s.
    anchorPlayback(shown_);
    if (player_) {
        player_->setRate(rate_);
    }
    emit changed();
}

QCoro::Task<> ChatVoicePlayback::load(bool play)
{
    if (loading_ || player_) {
        co_return;
    }
    QPointer<ChatVoicePlayback> self(this);
    const int generation = generation_;
    loading_ = true;
    emit changed();
    std::unique_ptr<MediaPlayer> player;
    try {
        // The player first: it may open the media engine on a worker while the bytes come.
        player = deps_.players(false);
        const QByteArray bytes = co_await deps_.noteBytes(attachment_);
        // No file has been written yet, so leaving here only drops the local player.
        if (!self || generation_ != generation) {
            co_return;
        }
        const QString path = mediaFile(bytes);
        if (play) {
            // Done before open(), which is itself told to play, so the speaker is claimed before
            // the sound starts.
            startPending_ = true;
            takeSpeaker();
        }
        MediaPlayer *raw = player.get();
        co_await raw->open(MediaSource::file(path), play);
        // If the object is gone, its destructor has already deleted the copy through tempPath_.
        if (!self) {
            co_return;
        }
        if (generation_ != generation) {
            QFile::remove(path);
            co_return;
        }
        raw->setRate(rate_);
        if (pendingSeek_) {
            // The exchange empties the stored seek so that it applies once. The opened file's own
            // duration is preferred: 0.5 of a 10 s file seeks to 5 s.
            const double f = *std::exchange(pendingSeek_, std::nullopt);
            const microseconds total = raw->duration() >= microseconds(1) ? raw->duration() : length();
            if (total > microseconds(0)) {
                const microseconds target(qint64(double(total.count()) * f));
                raw->seek(target);
                shown_ = target;
                anchorPlayback(target);
            }
        }
        // The handlers compare their player with player_, so signals sent before the move below
        // are ignored; the lines after it read the player's state directly to make up for that.
        subscribe(raw);
        player_ = std::move(player);
        loading_ = false;
        playing_ = playing_ || raw->playing();
        shown_ = std::max(shown_, raw->position());
        if (raw->duration() > microseconds(0)) {
            playerDuration_ = raw->duration();
        }
        if (playing_) {
            anchorPlayback(shown_);
        }
        keepClock();
        emit changed();
    } catch (...) {
        if (!self) {
            co_return;
        }
        // A failure puts the note back to idle, so the next tap can try again. A seek not yet
        // applied stays stored for that attempt.
        startPending_ = false;
        loading_ = false;
        player.reset();
        if (!player_ && !tempPath_.isEmpty()) {
            QFile::remove(std::exchange(tempPath_, QString()));
        }
        playing_ = false;
        emit changed();
    }
}

QString ChatVoicePlayback::mediaFile(const QByteArray &bytes)
{
    const QString folder = deps_.folder.isEmpty() ? chatRunFolder() : deps_.folder;
    QDir().mkpath(folder);
    // The object's address and the current time in the name keep the copies of different playbacks
    // apart.
    const QString path = folder + QStringLiteral("/chat-audio-%1-%2.%3")
                                            .arg(quintptr(this), 0, 16)
                                            .arg(QDateTime::currentMSecsSinceEpoch() * 1000)
                                            .arg(chatAudioFileExtension(attachment_.mimeType));
    // QSaveFile puts the content under its final name only on commit(), so the player is not
    // handed a half-written file. The exception below is caught in load().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("The note could not be written.");
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // From here on closePlayer() or the failure branch of load() is responsible for deleting the
    // copy.
    tempPath_ = path;
    return path;
}

void ChatVoicePlayback::subscribe(MediaPlayer *player)
{
    connect(player, &MediaPlayer::playingChanged, this, [this, player](bool playing) {
        // After the end, the engine's answer to our own pause() must not change the state again.
        if (player != player_.get() || finished_) {
            return;
        }
        if (playing && !anchorTime_) {
            anchorPlayback(std::max(shown_, player->position()));
        } else if (!playing) {
            anchorTime_.reset();
        }
        playing_ = playing;
        keepClock();
        emit changed();
    });
    connect(player, &MediaPlayer::positionChanged, this, [this, player](qint64 us) {
        if (player == player_.get()) {
            applyPlayback(microseconds(us), player->playing(), player->duration());
        }
    });
    connect(player, &MediaPlayer::durationChanged, this, [this, player](qint64 us) {
        if (player == player_.get() && us > 0) {
            applyPlayback(player->position(), player->playing(), microseconds(us));
        }
    });
    // The end can be noticed here or from the position in applyPlayback(); finished_ makes the
    // second notice do nothing.
    connect(player, &MediaPlayer::completed, this, [this, player] {
        if (player == player_.get()) {
            finishPlayback();
        }
    });
}

void ChatVoicePlayback::armClock(MediaPlayer *player)
{
    ticking_ = true;
    clockTimer_ = deps_.clock->schedule(kDisplayTick, [this, player] {
        // Each tick fires once. The flag is cleared first, or keepClock() below would think a
        // timer is still running and not arm the next one.
        ticking_ = false;
        if (player != player_.get()) {
            return; // a replaced player's tick
        }
        if (player->playing() || startPending_) {
            applyPlayback(player->position(), player->playing(), player->duration());
        }
        keepClock();
    });
}

void ChatVoicePlayback::keepClock()
{
    // The display clock runs only while the note plays or is about to: a paused or finished note
    // has nothing to move.
    if (ticking_ || !player_ || finished_ || !(player_->playing() || startPending_)) {
        return;
    }
    armClock(player_.get());
}

ChatVoicePlayback::microseconds ChatVoicePlayback::shownFor(microseconds reported) const
{
    if (!anchorTime_) {
        return reported;
    }
    const qint64 elapsedMs = anchorTime_->msecsTo(deps_.clock->nowUtc());
    // Anchored at 2 s with 400 ms elapsed at rate 1.5, the estimate is 2,000,000 + 600,000 = 2.6
    // s. A report of 2.5 s loses to it, and a known length caps the result.
    const microseconds extrapolated = anchorPosition_ + microseconds(qint64(std::llround(double(elapsedMs) * 1000 * rate_)));
    microseconds result = std::max(extrapolated, reported);
    const microseconds total = length();
    if (total > microseconds(0) && result > total) {
        result = total;
    }
    return result;
}

void ChatVoicePlayback::anchorPlayback(microseconds position)
{
    anchorTime_ = deps_.clock->nowUtc();
    anchorPosition_ = position;
}

void ChatVoicePlayback::applyPlayback(microseconds reported, bool playing, microseconds reportedDuration)
{
    // Late reports after the end or during a drag would overwrite the position set there.
    if (finished_ || scrubbing_) {
        return;
    }
    if (!playing && !startPending_) {
        anchorTime_.reset();
    } else if (playing && !anchorTime_) {
        anchorPlayback(std::max(shown_, reported));
    } else if (playing && reported >= shown_ && reported > anchorPosition_) {
        // A report that has caught up with the display becomes the new base, so estimation errors
        // do not add up. With 2.60 s shown, a report of 2.65 s moves the anchor and one of 2.50 s
        // does not.
        anchorPlayback(reported);
    }
    microseconds position;
    if (playing) {
        position = voicePlayPosition(shownFor(reported), startPending_, reported, shown_);
    } else {
        // A stopped player reporting 0 does not erase the position already shown.
        position = reported == microseconds(0) ? shown_ : reported;
    }
    if (startPending_) {
        position = std::max(position, shown_);
    }
    // A duration of zero means not known yet and must not replace a known one.
    const microseconds keptDuration = reportedDuration >= microseconds(1) ? reportedDuration : playerDuration_;
    const bool changedState = position != shown_ || keptDuration != playerDuration_;
    shown_ = position;
    playerDuration_ = keptDuration;
    const microseconds total = keptDuration >= microseconds(1) ? keptDuration : length();
    if (playing && player_ && total > microseconds(0) && shown_ >= total) {
        finishPlayback();
        return;
    }
    if (changedState) {
        emit changed();
    }
}

void ChatVoicePlayback::finishPlayback()
{
    if (finished_) {
        return;
    }
    // Set before pause() and seek(), whose signals may arrive at once and would otherwise bring
    // back an old position or playing state.
    finished_ = true;
    startPending_ = false;
    anchorTime_.reset();
    shown_ = microseconds(0);
    playing_ = false;
    emit changed();
    if (player_) {
        player_->pause();
        player_->seek(microseconds(0));
    }
}

void ChatVoicePlayback::takeSpeaker()
{
    // The callback may be called after this object is destroyed; the QPointer then makes it do
    // nothing.
    claimChatPlayback(this, [self = QPointer<ChatVoicePlayback>(this)] {
        if (self) {
            self->yieldSpeaker();
        }
    });
}

void ChatVoicePlayback::yieldSpeaker()
{
    // The shown position is kept, so a later tap resumes from there.
    startPending_ = false;
    anchorTime_.reset();
    if (player_) {
        player_->pause();
        playing_ = false;
        emit changed();
    }
}

void ChatVoicePlayback::closePlayer()
{
    if (player_) {
        // Disconnected first so that signals sent while the player closes reach no handler. The
        // file is deleted last, as the player may hold it open until then.
        player_->disconnect(this);
        player_.reset();
    }
    if (!tempPath_.isEmpty()) {
        QFile::remove(std::exchange(tempPath_, QString()));
    }
}

} // namespace vardek::murvex
