// The chat's media state on fake players and a manual clock: the shared caches (one fetch per key,
// eviction, failures), the voice-note player (loading, seeking before play, the end, two notes,
// reports while paused, a replaced player), the video viewer (opening, hiding controls, seeking,
// replay, failure, wake lock) and the one claim across both.

#include "features/murvex/application/chat_media_cache.h"
#include "core/network/api_exception.h"
#include "features/murvex/application/chat_video_viewer_state.h"
#include "features/murvex/application/chat_voice_playback.h"

#include "support/await.h"
#include "support/fake_display_wake_lock.h"
#include "support/fake_media_player.h"
#include "support/manual_clock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// A fetch whose answers the test releases, counting calls per key.
struct ScriptedFetch {
    // Counts a fetch when it starts, not when it is answered, so a test can check the number while
    // the answer is still outstanding.
    QHash<QString, int> calls;
    // Holds one unanswered promise per key. A second fetch for a key that is still waiting would
    // replace the first promise, and the first caller could then no longer be answered.
    QHash<QString, SharedPromise<QByteArray>> pending;
    // The returned function captures this, so the ScriptedFetch has to outlive the fetches made
    // through it. A QCoro task runs at once up to its first suspension, so the count and the
    // promise are in place as soon as the fetch has been called.
    ChatMediaCache::Fetch fetch()
    {
        return [this](QString key) -> QCoro::Task<QByteArray> {
            ++calls[key];
            // The map and this coroutine hold copies of the same shared promise, so answering
            // through the map wakes the await below.
            SharedPromise<QByteArray> promise;
            pending.insert(key, promise);
            const SharedFuture<QByteArray> future = promise.future();
            co_return co_await future;
        };
    }
    // Taking the promise out of the map leaves the key free, so a later fetch for it waits for a
    // new answer.
    void answer(const QString &key, QByteArray bytes) { pending.take(key).trySetValue(std::move(bytes)); }
    // The exception is rethrown at the await in the fetch coroutine and so reaches the cache as a
    // failed fetch.
    void fail(const QString &key) { pending.take(key).trySetException(std::make_exception_ptr(std::runtime_error("404"))); }
};

// The .m4a name matters: the playback test expects the copy on disk to end the same way.
MurvexAttachment voiceNote(QString key)
{
    MurvexAttachment a;
    a.storageKey = std::move(key);
    a.kind = QStringLiteral("audio");
    a.mimeType = QStringLiteral("audio/mp4");
    a.name = QStringLiteral("voice.m4a");
    return a;
}

// The poster test reads only the width and height of the decoded picture, so the content is a
// plain fill.
QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The slots share one folder, one clock and one set of fake players, and only the players are
// renewed between them. The clock keeps its time, so tests advance it by steps and never count on
// a starting value.
class TestChatMediaPlayback : public QObject {
    Q_OBJECT
private:
    QTemporaryDir folder_;
    ManualClock clock_;
    FakePlayers players_;

    // Each call builds a fresh set of dependencies over the same clock, players and folder. Two
    // notes made from it therefore share time, and players_.last() is whichever player was created
    // most recently.
    ChatVoicePlayback::Dependencies voiceDeps()
    {
        ChatVoicePlayback::Dependencies deps;
        deps.clock = &clock_;
        deps.players = players_.factory();
        // Finishes without suspending and gives the same bytes for any note. They need not be
        // playable, because the fake player does not depend on decoding them.
        deps.noteBytes = [](MurvexAttachment) -> QCoro::Task<QByteArray> { co_return QByteArray("RIFF....WAVE"); };
        deps.folder = folder_.path();
        return deps;
    }

private slots:
    // Qt Test calls this before each test, so a failOpen set by one test does not make the players
    // of the next one fail.
    void init() { players_ = FakePlayers(); }

    void concurrentRequestsShareOneFetch()
    {
        ChatMediaCache cache;
        ScriptedFetch fetch;
        // Both requests are made before any answer is released, so the second has to join the
        // fetch still in flight; a finished result cannot help it yet.
        const auto first = cache.cachedChatBytes(fetch.fetch(), QStringLiteral("a"));
        const auto second = cache.cachedChatBytes(fetch.fetch(), QStringLiteral("a"));
        QCOMPARE(fetch.calls.value(QStringLiteral("a")), 1);
        fetch.answer(QStringLiteral("a"), "bytes");
        // Both values are read right after the answer without running the event loop, so the
        // answer must reach both waiting callers synchronously.
        QCOMPARE(first.value(), QByteArray("bytes"));
        QCOMPARE(second.value(), QByteArray("bytes"));
    }

    void evictionKeepsTheNewestAndASingleLargeFile()
    {
        // The rule at a small scale: 40 + 30 over a limit of 64 evicts the first.
        ChatMediaCache cache(64);
        ScriptedFetch fetch;
        cache.cachedChatBytes(fetch.fetch(), QStringLiteral("forty"));
        fetch.answer(QStringLiteral("forty"), QByteArray(40, 'x'));
        cache.cachedChatBytes(fetch.fetch(), QStringLiteral("thirty"));
        fetch.answer(QStringLiteral("thirty"), QByteArray(30, 'x'));
        QVERIFY(!cache.holdsBytes(QStringLiteral("forty")));
        QVERIFY(cache.holdsBytes(QStringLiteral("thirty")));
        // 30 + 80 = 110 is over 64, so "thirty" goes. The 80 bytes alone are still over the limit
        // but stay, because the newest file is kept whatever its size. A total of exactly 80 shows
        // that nothing else remained.
        cache.cachedChatBytes(fetch.fetch(), QStringLiteral("eighty"));
        fetch.answer(QStringLiteral("eighty"), QByteArray(80, 'x'));
        QVERIFY(cache.holdsBytes(QStringLiteral("eighty")));
        QCOMPARE(cache.byteTotal(), 80);
        // Exactly at the limit evicts nothing.
        ChatMediaCache exact(64);
        // 32 + 32 = 64 is equal to the limit, not above it, so the older file must survive.
        exact.cachedChatBytes(fetch.fetch(), QStringLiteral("p"));
        fetch.answer(QStringLiteral("p"), QByteArray(32, 'x'));
        exact.cachedChatBytes(fetch.fetch(), QStringLiteral("q"));
        fetch.answer(QStringLiteral("q"), QByteArray(32, 'x'));
        QVERIFY(exact.holdsBytes(QStringLiteral("p")));
    }

    void failuresAreFetchedAgain()
    {
        ChatMediaCache cache;
        ScriptedFetch fetch;
        const auto failed = cache.cachedChatBytes(fetch.fetch(), QStringLiteral("k"));
        fetch.fail(QStringLiteral("k"));
        QVERIFY(failed.hasError());
        // The failed result must not be remembered: the same key starts a second fetch, which
        // brings the count to 2. This one is left unanswered.
        cache.cachedChatBytes(fetch.fetch(), QStringLiteral("k"));
        QCOMPARE(fetch.calls.value(QStringLiteral("k")), 2);

        // A shape whose bytes failed is tried again; one that could not be read is not.
        const auto shape = cache.voiceShapeFor(fetch.fetch(), QStringLiteral("s"));
        fetch.fail(QStringLiteral("s"));
        QVERIFY(!awaitFuture(shape));
        // The first try failed in the fetch, so this is a new one, the second for the key. Its
        // bytes do arrive but cannot be read as audio, and that outcome is remembered: the third
        // request below gives no shape and the count stays at 2.
        const auto unreadable = cache.voiceShapeFor(fetch.fetch(), QStringLiteral("s"));
        QCOMPARE(fetch.calls.value(QStringLiteral("s")), 2);
        fetch.answer(QStringLiteral("s"), "not audio");
        QVERIFY(!awaitFuture(unreadable));
        QVERIFY(!awaitFuture(cache.voiceShapeFor(fetch.fetch(), QStringLiteral("s"))));
        QCOMPARE(fetch.calls.value(QStringLiteral("s")), 2);
        QVERIFY(!awaitFuture(cache.voiceShapeFor(fetch.fetch(), QString())));
    }

    void posters()
    {
        ChatMediaCache cache;
        ScriptedFetch fetch;
        MurvexAttachment video;
        video.storageKey = QStringLiteral("v");
        video.kind = QStringLiteral("video");
        // Without a poster key there is nothing to load, and the result is simply empty.
        QVERIFY(!awaitFuture(cache.videoPosterFor(fetch.fetch(), video)));
        video.posterKey = QStringLiteral("poster");
        const auto loading = cache.videoPosterFor(fetch.fetch(), video);
        fetch.answer(QStringLiteral("poster"), pngBytes(20, 40));
        const auto small = awaitFuture(loading);
        QVERIFY(small);
        QCOMPARE(small->width, 20);
        // A 20 × 40 poster is not taken from the map; the poster's load answers instead.
        QVERIFY(!cache.cachedPoster(QStringLiteral("v")));
        QCOMPARE(awaitFuture(cache.videoPosterFor(fetch.fetch(), video))->height, 40);
        QCOMPARE(fetch.calls.value(QStringLiteral("poster")), 1);
        // Bytes that are not a picture give none, and are not tried again.
        MurvexAttachment broken = video;
        // Both keys differ from the first video's, so nothing remembered for that one can answer
        // here.
        broken.storageKey = QStringLiteral("w");
        broken.posterKey = QStringLiteral("garbage");
        const auto bad = cache.videoPosterFor(fetch.fetch(), broken);
        fetch.answer(QStringLiteral("garbage"), "not a picture");
        QVERIFY(!awaitFuture(bad));
        QVERIFY(!awaitFuture(cache.videoPosterFor(fetch.fetch(), broken)));
        QCOMPARE(fetch.calls.value(QStringLiteral("garbage")), 1);
    }

    // Owners are told apart by address alone, so two local ints are enough. Claiming again as the
    // current owner pauses nothing; a claim by another owner runs the previous owner's pause once.
    void claimPausesOnlyAnotherOwner()
    {
        int paused = 0;
        int a = 0, b = 0;
        claimChatPlayback(&a, [&] { ++paused; });
        claimChatPlayback(&a, [&] { ++paused; });
        QCOMPARE(paused, 0);
        claimChatPlayback(&b, [] {});
        QCOMPARE(paused, 1);
        releaseChatPlayback(&a); // not the owner: nothing changes
        QCOMPARE(chatPlaybackOwner(), static_cast<const void *>(&b));
        // The claim is shared by the whole process, so the test gives it back; later tests check
        // that playback has no owner.
        releaseChatPlayback(&b);
        QVERIFY(!chatPlaybackOwner());
    }

    void voiceNotePlaysFromAPrivateCopyAndEndsAtZeroPaused()
    {
        ChatVoicePlayback note(voiceNote(QStringLiteral("n1")), voiceDeps());
        note.toggle();
        // Loading is asynchronous, so the player exists only some turns of the event loop after
        // the press.
        QTRY_VERIFY(note.player());
        FakeMediaPlayer *player = players_.last();
        QCOMPARE(player->log.first(), QStringLiteral("open+play"));
        const QString copy = player->opened.filePath;
        QVERIFY(copy.startsWith(folder_.path()));
        QVERIFY(copy.endsWith(QStringLiteral(".m4a")));
        // The mask keeps only the read bits of group and others; both have to be clear on the
        // copy.
        QCOMPARE(QFile::permissions(copy) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        player->reportDuration(3s);
        QVERIFY(note.playing());
        // Between reports the shown position moves with the clock at the rate.
        clock_.advance(600ms);
        // The display moves in ticks of 60 ms, so after 600 ms it may lag by one tick: 600 - 60 =
        // 540.
        QVERIFY(note.shownPosition() >= 540ms);
        note.cycleRate();
        QCOMPARE(player->rate(), 1.5);
        QCOMPARE(note.rateLabel(), QStringLiteral("1.5×"));
        // A report equal to the duration is the end. The note pauses itself, sends the player back
        // to 0 and shows 0, and its clock label then reads the full length of 3 s.
        player->reportPosition(3s);
        QCOMPARE(note.shownPosition(), 0us);
        QVERIFY(!note.playing());
        QVERIFY(player->log.contains(QStringLiteral("seek 0")));
        QCOMPARE(note.clockLabel(), QStringLiteral("0:03"));
        // The next press replays from the start.
        note.toggle();
        QVERIFY(note.playing());
        // The log ends with a plain "play" and not another open: the replay uses the player that
        // is already loaded.
        QCOMPARE(player->log.last(), QStringLiteral("play"));
    }

    // The 60 ms display clock runs only while the note plays: it stops when paused and when the
    // note ends, and starts again with the next play.
    void displayClockRunsOnlyWhilePlaying()
    {
        ChatVoicePlayback note(voiceNote(QStringLiteral("n3")), voiceDeps());
        note.toggle();
        QTRY_VERIFY(note.player());
        FakeMediaPlayer *player = players_.last();
        player->reportDuration(3s);
        clock_.advance(200ms);
        QCOMPARE(clock_.pendingTimers(), 1);
        note.toggle(); // pause
        QVERIFY(!note.playing());
        // The check comes after a step of the clock, which gives a tick that was already scheduled
        // when the note paused time to run out without scheduling the next.
        clock_.advance(200ms);
        QCOMPARE(clock_.pendingTimers(), 0);
        clock_.advance(2s);
        QCOMPARE(clock_.pendingTimers(), 0);
        note.toggle(); // play again
        QVERIFY(note.playing());
        QCOMPARE(clock_.pendingTimers(), 1);
        player->reportPosition(3s); // the end
        QVERIFY(!note.playing());
        clock_.advance(200ms);
        QCOMPARE(clock_.pendingTimers(), 0);
    }

    void seekBeforePlayLoadsWithoutPlaying()
    {
        MurvexAttachment a = voiceNote(QStringLiteral("n2"));
        // The length is known from the attachment, so half of it can be shown as 5 s before any
        // player has been opened.
        a.durationSec = 10;
        ChatVoicePlayback note(a, voiceDeps());
        note.seek(0.5);
        QCOMPARE(note.shownPosition(), 5s);
        QTRY_VERIFY(note.player());
        FakeMediaPlayer *player = players_.last();
        // "open" without "+play" is the difference from a press on the play button: a seek loads
        // the note but leaves it paused. The position chosen earlier is passed on to the player in
        // milliseconds.
        QCOMPARE(player->log.first(), QStringLiteral("open"));
        QVERIFY(player->log.contains(QStringLiteral("seek 5000")));
        QVERIFY(!note.playing());
        note.endScrub();
        // A paused player's report of 0 does not move the shown position back.
        player->reportPosition(0s);
        QCOMPARE(note.shownPosition(), 5s);
        // Releasing a scrub at the very end finishes the note.
        note.seek(1.0);
        note.endScrub();
        QCOMPARE(note.shownPosition(), 0us);
        QVERIFY(!note.playing());
    }

    void secondNotePausesTheFirst()
    {
        ChatVoicePlayback first(voiceNote(QStringLiteral("a")), voiceDeps());
        ChatVoicePlayback second(voiceNote(QStringLiteral("b")), voiceDeps());
        first.toggle();
        QTRY_VERIFY(first.player());
        players_.last()->reportPosition(1s);
        // Kept now, because players_.last() will name the second note's player once that one has
        // loaded.
        FakeMediaPlayer *firstPlayer = players_.last();
        second.toggle();
        QTRY_VERIFY(second.player());
        QCOMPARE(firstPlayer->log.last(), QStringLiteral("pause"));
        QVERIFY(!first.playing());
        QVERIFY(first.shownPosition() >= 1s);
        QVERIFY(second.playing());

        // A video claiming playback pauses the note too.
        FakeDisplayWakeLock wake;
        ChatVideoViewerState::Dependencies deps;
        deps.clock = &clock_;
        deps.players = players_.factory();
        deps.bytes = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("video"); };
        deps.keepDisplayOn = [&wake] { return std::shared_ptr<void>(wake.keepDisplayOn(QStringLiteral("Playing a video"))); };
        // Saved before the viewer opens, since the viewer creates a player of its own and last()
        // would then return that one.
        FakeMediaPlayer *secondPlayer = players_.last();
        ChatVideoViewerState viewer(MurvexAttachment{}, std::nullopt, deps);
        viewer.open();
        QTRY_VERIFY(viewer.ready());
        QCOMPARE(secondPlayer->log.last(), QStringLiteral("pause"));
        QVERIFY(!second.playing());
    }

    void replacedPlayersTickIsIgnored()
    {
        ChatVoicePlayback note(voiceNote(QStringLiteral("local-1")), voiceDeps());
        note.toggle();
        QTRY_VERIFY(note.player());
        const QString copy = note.playbackCopyPath();
        QVERIFY(QFile::exists(copy));
        // A new storage key drops everything tied to the old note: the player, its copy on disk
        // and the playback claim. The levels fall back to 20 equal bars of 0.35 until the new note
        // has a shape.
        note.setAttachment(voiceNote(QStringLiteral("stored-1")));
        QVERIFY(!note.player());
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!chatPlaybackOwner());
        QCOMPARE(note.levels(), QList<double>(20, 0.35));
        int changes = 0;
        // Connected only after the replacement, so that the signals of the replacement itself are
        // not counted. Any change from here on would come from a tick left over from the old
        // player.
        connect(&note, &ChatVoicePlayback::changed, this, [&] { ++changes; });
        clock_.advance(200ms);
        QCOMPARE(changes, 0);
        QCOMPARE(note.shownPosition(), 0us);
    }

    void failedLoadLeavesThePlayButton()
    {
        // Has to be set before the press, since the player is opened during the load that the
        // press starts.
        players_.script.failOpen = true;
        ChatVoicePlayback note(voiceNote(QStringLiteral("garbage")), voiceDeps());
        note.toggle();
        QTRY_VERIFY(!note.loading());
        QVERIFY(!note.player());
        QVERIFY(!note.playing());
        // Looks for copies by their prefix in the folder all tests share, so it fails if the
        // failed load, or any earlier note, leaves its file behind.
        QCOMPARE(QDir(folder_.path()).entryList(QDir::Files).filter(QStringLiteral("chat-audio-")).size(), 0);
    }

    void videoViewerControls()
    {
        FakeDisplayWakeLock wake;
        ChatVideoViewerState::Dependencies deps;
        deps.clock = &clock_;
        deps.players = players_.factory();
        deps.bytes = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("video"); };
        deps.keepDisplayOn = [&wake] { return std::shared_ptr<void>(wake.keepDisplayOn(QStringLiteral("Playing a video"))); };
        // The label passed in stands until the player reports a duration, which then takes its
        // place.
        ChatVideoViewerState viewer(MurvexAttachment{}, QStringLiteral("0:42"), deps);
        QCOMPARE(viewer.lengthLabel(), QStringLiteral("0:42"));
        viewer.open();
        QTRY_VERIFY(viewer.ready());
        FakeMediaPlayer *player = players_.last();
        // No range fetch is given here, so the viewer hands the player the whole file as bytes.
        QCOMPARE(player->opened.bytes, QByteArray("video"));
        QVERIFY(viewer.playing());
        QVERIFY(wake.isHeld());
        player->reportDuration(10s);
        QCOMPARE(viewer.lengthLabel(), QStringLiteral("0:10"));

        // 2.5 s without activity hide the controls while playing.
        clock_.advance(2400ms);
        QVERIFY(viewer.controlsVisible());
        // Pointer movement restarts the 2.5 s wait. Without it the controls would vanish 100 ms
        // later; with it they last through another 2400 ms and go only when the last 100 ms
        // complete the 2500.
        viewer.pointerMoved();
        clock_.advance(2400ms);
        QVERIFY(viewer.controlsVisible());
        clock_.advance(100ms);
        QVERIFY(!viewer.controlsVisible());
        viewer.onSurfaceTap();
        QVERIFY(viewer.controlsVisible());

        // Pausing shows the controls, and no timer runs while paused.
        viewer.playPause();
        QVERIFY(!viewer.playing());
        QVERIFY(!wake.isHeld());
        QVERIFY(!viewer.hideTimerRunning());
        clock_.advance(5s);
        QVERIFY(viewer.controlsVisible());
        // While paused a tap must not hide the controls, unlike the tap above, which brought
        // hidden ones back.
        viewer.onSurfaceTap();
        QVERIFY(viewer.controlsVisible());

        // Seeking: reports do not move the thumb until the drag ends; one seek at the end.
        viewer.seekStarted();
        viewer.seekChanged(4000);
        player->reportPosition(1s);
        QCOMPARE(viewer.sliderValue(), 4000.0);
        // The drag's end is rounded to whole milliseconds, 4000.4 to 4000. The filtered log holds
        // a single seek, so the change during the drag sent none to the player.
        viewer.seekEnded(4000.4);
        QCOMPARE(player->log.filter(QStringLiteral("seek")), QStringList{QStringLiteral("seek 4000")});

        // Play near the end restarts from 0; earlier it resumes.
        player->reportPosition(9700ms);
        viewer.playPause();
        QCOMPARE(player->log.mid(player->log.size() - 2), (QStringList{QStringLiteral("seek 0"), QStringLiteral("play")}));
        viewer.playPause();
        player->reportPosition(9500ms);
        viewer.playPause();
        QCOMPARE(player->log.last(), QStringLiteral("play"));
        // "pause" directly before "play" shows that no seek came between them.
        QCOMPARE(player->log.at(player->log.size() - 2), QStringLiteral("pause"));
    }

    void videoStreamsWhenItsFirstRangeCanBeRead()
    {
        // The first range cannot be read (no chat session, say): bytes from the cache.
        ChatVideoViewerState::Dependencies deps;
        deps.clock = &clock_;
        deps.players = players_.factory();
        deps.fetchRange = [](QString, qint64, qint64) -> QCoro::Task<MurvexClient::StoredRange> {
            // The unreachable co_return after this line makes the lambda a coroutine, so the
            // exception comes out where the task is awaited. Without it the lambda would be a
            // plain function that throws as it is called.
            throw ApiException(ErrorCode::unauthorized, QStringLiteral("No session."), 401);
            co_return {};
        };
        deps.bytes = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("cached"); };
        ChatVideoViewerState viewer(MurvexAttachment{}, std::nullopt, deps);
        viewer.open();
        QTRY_VERIFY(viewer.ready());
        QVERIFY(!viewer.streamed());
        QCOMPARE(players_.last()->opened.bytes, QByteArray("cached"));
        QVERIFY(!players_.last()->opened.stream);

        // It can: the player gets the stream, never an address, and the stream holds that range.
        deps.fetchRange = [](QString, qint64 first, qint64 last) -> QCoro::Task<MurvexClient::StoredRange> {
            // Answers like a server holding a 10-byte file: the end is clamped to 9, so a request
            // for 4 to 100 gives "bytes 4-9/10" with the body "456789".
            co_return MurvexClient::StoredRange{206, "bytes " + QByteArray::number(first) + "-" + QByteArray::number(std::min<qint64>(last, 9)) + "/10",
                                                QByteArray("0123456789").mid(first, std::min<qint64>(last, 9) - first + 1)};
        };
        ChatVideoViewerState streamed(MurvexAttachment{}, std::nullopt, deps);
        streamed.open();
        QTRY_VERIFY(streamed.ready());
        QVERIFY(streamed.streamed());
        QVERIFY(players_.last()->opened.stream);
        QVERIFY(players_.last()->opened.bytes.isEmpty());
        // The size comes from the total after the slash in the range answer, not from how much has
        // been read.
        QCOMPARE(players_.last()->opened.stream->size(), 10);
    }

    void garbageVideoIsUnavailable()
    {
        players_.script.failOpen = true;
        ChatVideoViewerState::Dependencies deps;
        deps.clock = &clock_;
        deps.players = players_.factory();
        deps.bytes = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("garbage"); };
        ChatVideoViewerState viewer(MurvexAttachment{}, std::nullopt, deps);
        viewer.open();
        // ready means that opening has finished, not that it succeeded; failed tells the two
        // apart.
        QTRY_VERIFY(viewer.ready());
        QVERIFY(viewer.failed());
        QVERIFY(!viewer.showsPlayMark());
        QVERIFY(!viewer.player());
        viewer.playPause(); // without a player nothing happens
        // An error report after opening marks the viewer failed too.
        players_.script.failOpen = false;
        // The same dependencies serve a second viewer, whose player opens normally, so the failure
        // below can only come from the error signal.
        ChatVideoViewerState other(MurvexAttachment{}, std::nullopt, deps);
        other.open();
        QTRY_VERIFY(other.ready());
        emit players_.last()->errorOccurred(QStringLiteral("decoder failed"));
        QVERIFY(other.failed());
    }
};

QTEST_MAIN(TestChatMediaPlayback)
#include "tst_chat_media_playback.moc"
