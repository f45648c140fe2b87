// libmpv players for real (no sound device: ao=null): a WAV plays to its end, a short video plays
// from memory and a frame of it is drawn in software, garbage does not open, and a stream's
// bearer header — which libmpv carries across a redirect to another port — is only given to the
// engine for an address that answers from its own origin.

#include "core/async/clock.h"
#include "features/murvex/application/chat_video_viewer_state.h"
#include "platform/media_engine.h"
#include "platform/mpv_library.h"
#include "platform/mpv_media_player.h"
#include "support/await.h"
#include "support/fake_chat_service.h"
#include "support/fake_http_server.h"
#include "support/fake_provider_service.h"

#include <QFile>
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

    void headersFollowARedirectSoTheyAreOnlyGivenForTheOrigin()
    {
        FakeHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        const QByteArray video = resource(QStringLiteral("tiny_video.webm"));
        elsewhere.route("GET", QStringLiteral("/blob"),
                        [video](const RecordedRequest &) { return FakeResponse::text(200, video, "video/webm"); });
        FakeHttpServer chat;
        QVERIFY(chat.listen());
        const QByteArray target = elsewhere.baseUrl().toEncoded() + "/blob";
        chat.route("GET", QStringLiteral("/api/storage/image"),
                   [target](const RecordedRequest &) { return FakeResponse::empty(302).withHeader("Location", target); });
        chat.route("GET", QStringLiteral("/api/storage/direct"),
                   [video](const RecordedRequest &) { return FakeResponse::text(200, video, "video/webm"); });
        const QList<QPair<QByteArray, QByteArray>> headers{{"Authorization", "Bearer chat-token"}};

        // What the engine does with a header and a redirect.
        MpvMediaPlayer player(true, silent());
        await(player.open(MediaSource::stream(QUrl(chat.baseUrl().toString() + QStringLiteral("/api/storage/image?key=v")), headers), false));
        QVERIFY(elsewhere.count("GET", QStringLiteral("/blob")) >= 1);
        QCOMPARE(elsewhere.last("GET", QStringLiteral("/blob"))->header("Authorization"), QByteArray("Bearer chat-token"));

        // So the viewer asks first, without following redirects.
        MurvexClient::StorageLocation redirected{QUrl(chat.baseUrl().toString() + QStringLiteral("/api/storage/image?key=v")), headers};
        QVERIFY(!await(murvex::chatStreamStaysOnOrigin(redirected)));
        MurvexClient::StorageLocation direct{QUrl(chat.baseUrl().toString() + QStringLiteral("/api/storage/direct?key=v")), headers};
        QVERIFY(await(murvex::chatStreamStaysOnOrigin(direct)));

        // Header values that the engine's list cannot carry whole are refused, not split.
        MpvMediaPlayer refusing(true, silent());
        const QList<QPair<QByteArray, QByteArray>> split{{"Authorization", "Bearer a,Cookie: b"}};
        QVERIFY_THROWS_EXCEPTION(MediaEngineError, await(refusing.open(MediaSource::stream(direct.url, split), false)));
    }

    // The chat fake's storage sends its reads on to another loopback port: the viewer does not
    // hand the engine the chat token for it and plays the video from its bytes instead.
    void aStorageRedirectNeverCarriesTheChatToken()
    {
        FakeHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        const QByteArray video = resource(QStringLiteral("tiny_video.webm"));
        elsewhere.route("GET", QStringLiteral("/blob"),
                        [video](const RecordedRequest &) { return FakeResponse::text(200, video, "video/webm"); });
        test::FakeProviderService provider;
        test::FakeChatService chat(provider);
        chat.stored().insert(QStringLiteral("v1"), video);
        chat.storageKnobs.redirectTo = QUrl(elsewhere.baseUrl().toString() + QStringLiteral("/blob"));
        const MurvexClient::StorageLocation location{
            QUrl(provider.origin().toString() + QStringLiteral("/api/storage/image?key=v1")),
            {{"Authorization", "Bearer chat-token"}}};
        QVERIFY(!await(murvex::chatStreamStaysOnOrigin(location)));

        murvex::ChatVideoViewerState::Dependencies deps;
        deps.clock = &Clock::system();
        deps.players = [](bool video) -> std::unique_ptr<MediaPlayer> { return std::make_unique<MpvMediaPlayer>(video, silent()); };
        deps.streamLocation = [location](QString) -> QCoro::Task<std::optional<MurvexClient::StorageLocation>> { co_return location; };
        deps.bytes = [video](QString) -> QCoro::Task<QByteArray> { co_return video; };
        murvex::MurvexAttachment attachment;
        attachment.storageKey = QStringLiteral("v1");
        attachment.kind = QStringLiteral("video");
        murvex::ChatVideoViewerState viewer(attachment, std::nullopt, deps);
        viewer.open();
        QTRY_VERIFY_WITH_TIMEOUT(viewer.ready(), 10000);
        QVERIFY(!viewer.failed());
        QVERIFY(!viewer.streamed());
        QTRY_VERIFY_WITH_TIMEOUT(viewer.playing(), 10000);
        for (const RecordedRequest &request : elsewhere.requests()) {
            QVERIFY(request.header("Authorization").isEmpty());
        }
    }
};

QTEST_MAIN(TestMpvMediaPlayer)
#include "tst_mpv_media_player.moc"
