/*
 * Stands in for a real player: commands update plain fields, some also leave a line in a log, and
 * the report methods play the engine's part by changing state and emitting signals. State is
 * stored before its signal goes out, so a slot that reads the player back sees the new value. A
 * factory helper builds such players for code that creates its own.
 */
#pragma once

// A MediaPlayer for tests: records what it was told and reports only what the test makes it
// report. open() completes at once (or fails when `failOpen` is set).

#include "platform/media_engine.h"
#include "platform/media_player.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace vardek::test {

class FakeMediaPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    struct Script {
        bool failOpen;
        microseconds duration;
    };
    FakeMediaPlayer() : script_{false, microseconds(0)} {}
    explicit FakeMediaPlayer(Script script) : script_(script) {}

    QCoro::Task<> open(MediaSource source, bool play) override
    {
        // Source and log entry are stored before the failure check, so a failed open is recorded
        // too, while duration and playing state keep their old values.
        opened = source;
        log << (play ? QStringLiteral("open+play") : QStringLiteral("open"));
        if (script_.failOpen) {
            // Inside a coroutine the exception is kept in the task and reaches the caller when it
            // awaits.
            throw MediaEngineError(QStringLiteral("cannot open"));
        }
        // Set without signals; a test that needs durationChanged calls reportDuration().
        duration_ = script_.duration;
        playing_ = play;
        co_return;
    }
    void play() override
    {
        log << QStringLiteral("play");
        // Emits only on a change: a second play() is logged but sends no signal.
        report(true);
    }
    void pause() override
    {
        log << QStringLiteral("pause");
        report(false);
    }
    void seek(microseconds position) override
    {
        // Logged in whole milliseconds, so 1500 microseconds reads "seek 1"; the position itself
        // keeps full precision and no positionChanged follows.
        log << QStringLiteral("seek %1").arg(position.count() / 1000);
        position_ = position;
    }
    void setRate(double rate) override
    {
        rate_ = rate;
    }
    void setVolume(double volume) override
    {
        volume_ = volume;
    }
    bool playing() const override { return playing_; }
    microseconds position() const override { return position_; }
    microseconds duration() const override { return duration_; }
    double volume() const override { return volume_; }
    std::optional<int> videoWidth() const override { return std::nullopt; }
    std::optional<int> videoHeight() const override { return std::nullopt; }

    // Test side: the engine's reports.
    void report(bool playing)
    {
        if (playing_ != playing) {
            playing_ = playing;
            emit playingChanged(playing);
        }
    }
    void reportPosition(microseconds position)
    {
        position_ = position;
        emit positionChanged(position.count());
    }
    void reportDuration(microseconds duration)
    {
        duration_ = duration;
        emit durationChanged(duration.count());
    }
    void reportEnd()
    {
        // Goes around report(), so the end arrives as completed() without playingChanged(false).
        playing_ = false;
        emit completed();
    }
    double rate() const { return rate_; }

    MediaSource opened;
    QStringList log;

private:
    Script script_;
    bool playing_ = false;
    microseconds position_{0};
    microseconds duration_{0};
    double rate_ = 1;
    double volume_ = 100;
};

// Hands out fake players and keeps (non-owning) pointers to them, newest last.
struct FakePlayers {
    FakeMediaPlayer::Script script{false, std::chrono::microseconds(0)};
    std::vector<FakeMediaPlayer *> made;
    MediaPlayerFactory factory()
    {
        // The lambda holds this object's address, so it must stay in place while the factory is in
        // use. The script is read at each call, so a change affects later players only.
        return [this](bool) {
            auto player = std::make_unique<FakeMediaPlayer>(script);
            // The caller owns the player; this pointer dangles once the caller destroys it.
            made.push_back(player.get());
            return std::unique_ptr<MediaPlayer>(std::move(player));
        };
    }
    FakeMediaPlayer *last() const { return made.empty() ? nullptr : made.back(); }
};

} // namespace vardek::test
