// libmpv players for real (no sound device: ao=null): a WAV plays to its end, a short video plays
// from memory and a frame of it is drawn in software, garbage does not open, a medium the app
// streams itself plays from its ranges, and the chat's video viewer streams through the chat's
// own client, so a redirect of the storage to another origin gets neither a request nor the
// chat token, whichever read it comes at.

#include "core/async/clock.h"
#include "features/murvex/application/chat_video_viewer_state.h"
#include "features/murvex/application/course_chat_providers.h"
#include "platform/media_engine.h"
#include "platform/mpv_library.h"
#include "platform/mpv_media_player.h"
#include "support/await.h"
#include "support/chat_test_app.h"
#include "support/fake_chat_service.h"
#include "support/fake_http_server.h"
#include "support/fake_provider_service.h"

#include <QFile>

#include <atomic>
#include <cstring>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/support/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

MpvPlayerOptions silent()
{
    return {QStringLiteral("null")};
}

} // namespace

class TestMpvMediaPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        if (!MpvLibrary::load(&error)) {
            QSKIP(qPrintable(error));
        }
    }

    void wavPlaysToItsEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(resource(QStringLiteral("tone.wav")));
        file.close();

        MpvMediaPlayer player(false, silent());
        QSignalSpy completed(&player, &MediaPlayer::completed);
        await(player.open(MediaSource::file(path), true));
        QTRY_VERIFY(player.duration() > 500ms);
        QVERIFY(player.duration() < 700ms);
        QVERIFY(!player.videoWidth());
        QTRY_VERIFY_WITH_TIMEOUT(completed.count() == 1, 10000);
        QVERIFY(!player.playing());
        // Kept open at the end: it can seek back and play again.
        player.seek(0us);
        player.play();
        QTRY_VERIFY(player.playing());
    }

    // A player is made at once (its handle comes from a worker); a volume set before its first
    // medium opens holds once it plays (the engine reports it back).
    void aVolumeSetBeforeTheMediumIsApplied()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(resource(QStringLiteral("tone.wav")));
        file.close();

        MpvMediaPlayer player(false, silent());
        player.setVolume(40);
        player.setRate(1.5);
        player.pause();
        QVERIFY(!player.playing());
        await(player.open(MediaSource::file(path), true));

        QTRY_COMPARE(player.volume(), 40.0);
        QTRY_VERIFY(player.playing());
    }

    void videoPlaysFromMemoryAndDrawsAFrame()
    {
        MpvMediaPlayer player(true, silent());
        QSignalSpy sized(&player, &MediaPlayer::videoSizeChanged);
        await(player.open(MediaSource::memory(resource(QStringLiteral("tiny_video.webm"))), true));
        QTRY_VERIFY(sized.count() >= 1);
        QCOMPARE(*player.videoWidth(), 64);
        QCOMPARE(*player.videoHeight(), 36);
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 200ms, 10000);
        QImage frame;
        QTRY_VERIFY_WITH_TIMEOUT(!(frame = player.renderFrame(QSize(64, 36))).isNull(), 5000);
        // The test pattern is colourful: the frame is not a black fill.
        bool colour = false;
        for (int y = 0; y < frame.height() && !colour; ++y) {
            for (int x = 0; x < frame.width() && !colour; ++x) {
                colour = qGray(frame.pixel(x, y)) > 40;
            }
        }
        QVERIFY(colour);
        player.pause();
        QTRY_VERIFY(!player.playing());
    }

    void garbageDoesNotOpen()
    {
        MpvMediaPlayer video(true, silent());
        QVERIFY_THROWS_EXCEPTION(MediaEngineError, await(video.open(MediaSource::memory(QByteArray(4096, '\x5a')), true)));
        MpvMediaPlayer audio(false, silent());
        QVERIFY_THROWS_EXCEPTION(MediaEngineError, await(audio.open(MediaSource::memory("RIFF\x10\0\0\0WAVEjunk"), true)));
    }

    // The engine reads the medium from the app's stream, block by block, from its own threads.
    void videoPlaysFromAStream()
    {
        struct Counting final : MediaByteStream {
            QByteArray bytes;
            std::atomic<int> reads{0};
            std::atomic<bool> cancelled{false};
            qint64 size() override { return bytes.size(); }
            qint64 read(qint64 offset, char *buffer, qint64 max) override
            {
                if (cancelled) {
                    return -1;
                }
                ++reads;
                const qint64 count = std::clamp<qint64>(std::min<qint64>(bytes.size() - offset, 1000), 0, max);
                std::memcpy(buffer, bytes.constData() + offset, size_t(count));
                return count;
            }
            void cancel() override { cancelled = true; }
        };
        auto stream = std::make_shared<Counting>();
        stream->bytes = resource(QStringLiteral("tiny_video.webm"));
        {
            MpvMediaPlayer player(true, silent());
            QSignalSpy sized(&player, &MediaPlayer::videoSizeChanged);
            await(player.open(MediaSource::streamed(stream), true));
            QTRY_VERIFY(sized.count() >= 1);
            QCOMPARE(*player.videoWidth(), 64);
            QTRY_VERIFY_WITH_TIMEOUT(player.position() > 200ms, 10000);
            QVERIFY(stream->reads > 1);
        }
        // The player's end cancels the stream's reads.
        QVERIFY(stream->cancelled);
    }

    // The viewer over the fake chat service: ranges of 4 KiB through the chat's client, each with
    // the chat token and to the chat's origin only; the whole video plays.
    void chatVideoStreamsThroughTheChatClient()
    {
        ChatTestApp t;
        t.signInStudent();
        const QByteArray video = resource(QStringLiteral("tiny_video.webm"));
        t.chat.stored().insert(QStringLiteral("v1"), video);
        murvex::ChatVideoViewerState viewer(videoAttachment(), std::nullopt, viewerDeps(t));
        viewer.open();
        QTRY_VERIFY_WITH_TIMEOUT(viewer.ready(), 10000);
        QVERIFY(!viewer.failed());
        QVERIFY(viewer.streamed());
        QTRY_VERIFY_WITH_TIMEOUT(viewer.position() > 300ms, 10000);
        const QList<RecordedRequest> reads = storageReads(t);
        QVERIFY(reads.size() >= 2);
        for (const RecordedRequest &read : reads) {
            QVERIFY(read.header("Range").startsWith("bytes="));
            QVERIFY(read.header("Authorization").startsWith("Bearer "));
        }
    }

    void aStorageRedirectNeverCarriesTheChatToken_data()
    {
        QTest::addColumn<int>("answeredFirst");
        QTest::addColumn<bool>("streamed");
        QTest::newRow("the first read") << 0 << false;
        QTest::newRow("the second read") << 1 << true;
        QTest::newRow("a later read") << 3 << true;
    }

    // The chat's storage starts to send its reads on to another loopback port at some read: no
    // request goes there (so no token), and the viewer says the video is unavailable.
    void aStorageRedirectNeverCarriesTheChatToken()
    {
        QFETCH(int, answeredFirst);
        QFETCH(bool, streamed);
        FakeHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        const QByteArray video = resource(QStringLiteral("tiny_video.webm"));
        elsewhere.route("GET", QStringLiteral("/blob"),
                        [video](const RecordedRequest &) { return FakeResponse::text(200, video, "video/webm"); });
        ChatTestApp t;
        t.signInStudent();
        t.chat.stored().insert(QStringLiteral("v1"), video);
        t.chat.storageKnobs.redirectTo = QUrl(elsewhere.baseUrl().toString() + QStringLiteral("/blob"));
        t.chat.storageKnobs.readsBeforeRedirect = answeredFirst;

        murvex::ChatVideoViewerState viewer(videoAttachment(), std::nullopt, viewerDeps(t));
        viewer.open();
        QTRY_VERIFY_WITH_TIMEOUT(viewer.failed(), 10000);
        QCOMPARE(viewer.streamed(), streamed);
        QVERIFY(t.chat.storageReads() > answeredFirst);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // The chat session ends on the service in the middle of playback (a read answers 401): the
    // chat client gets a new session once, like every chat call, reads that range again and the
    // video plays on; later reads carry the new token.
    void aChatSessionEndingMidPlaybackIsRenewedOnce()
    {
        ChatTestApp t;
        t.signInStudent();
        const QByteArray video = resource(QStringLiteral("tiny_video.webm"));
        t.chat.stored().insert(QStringLiteral("v1"), video);
        t.chat.storageKnobs.endSessionAtRead = 2;
        const QString before = t.key(murvex::murvexAccessTokenKey.name);
        murvex::ChatVideoViewerState viewer(videoAttachment(), std::nullopt, viewerDeps(t));
        viewer.open();
        QTRY_VERIFY_WITH_TIMEOUT(viewer.ready(), 10000);
        QVERIFY(viewer.streamed());
        QTRY_VERIFY_WITH_TIMEOUT(viewer.position() > 300ms || viewer.failed(), 10000);
        QVERIFY(!viewer.failed());
        QTRY_VERIFY_WITH_TIMEOUT(t.chat.storageReads() > 3, 10000);
        const QString after = t.key(murvex::murvexAccessTokenKey.name);
        QVERIFY(!after.isEmpty() && after != before);
        // One new session for every read that was refused, through the provider's exchange (the
        // chat's own refresh knows the ended token no more).
        QCOMPARE(t.app.service.server().count("POST", QStringLiteral("/api/mobile/refresh")), 1);
        QCOMPARE(t.app.service.count("POST", "/auth/murvex-session"), 1);
        QCOMPARE(storageReads(t).last().bearerToken(), after);
    }

private:
    static murvex::MurvexAttachment videoAttachment()
    {
        murvex::MurvexAttachment attachment;
        attachment.storageKey = QStringLiteral("v1");
        attachment.kind = QStringLiteral("video");
        return attachment;
    }

    // The viewer's services as the chat page wires them, with small blocks.
    static murvex::ChatVideoViewerState::Dependencies viewerDeps(ChatTestApp &t)
    {
        const auto client = t.c().read(murvex::murvexClientProvider);
        const auto repository = t.c().read(murvex::murvexRepositoryProvider);
        murvex::ChatVideoViewerState::Dependencies deps;
        deps.clock = &Clock::system();
        deps.players = [](bool video) -> std::unique_ptr<MediaPlayer> { return std::make_unique<MpvMediaPlayer>(video, silent()); };
        deps.fetchRange = [client](QString key, qint64 first, qint64 last) { return client->getStorageRange(std::move(key), first, last); };
        deps.streamOptions.blockSize = 4096;
        deps.bytes = [repository](QString key) { return repository->fetchStorage(std::move(key)); };
        return deps;
    }

    static QList<RecordedRequest> storageReads(ChatTestApp &t)
    {
        QList<RecordedRequest> reads;
        for (const RecordedRequest &request : t.chat.server().requests()) {
            if (request.path == QLatin1String("/api/storage/image")) {
                reads << request;
            }
        }
        return reads;
    }
};

QTEST_MAIN(TestMpvMediaPlayer)
#include "tst_mpv_media_player.moc"
