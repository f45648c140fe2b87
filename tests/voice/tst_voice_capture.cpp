// A real recording through the voice library: a private PulseAudio server with a null source (it
// delivers silence) is started for the test, the app's recorder service records about a second
// from it with the library's recorder, and the note reads back as AAC-LC mono at 44.1 kHz with the
// length that was recorded and a waveform. Where no sound server can be started the test says so
// and skips.

#include "core/async/clock.h"
#include "core/system/audio_recorder_library.h"
#include "features/murvex/application/voice_recorder_service.h"
#include "features/murvex/domain/voice_shape.h"
#include "support/await.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace vardek;

namespace {

struct Probe {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = -1;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
};

Probe probe(const QByteArray &bytes)
{
    QTemporaryFile file;
    Probe p;
    if (!file.open() || file.write(bytes) != bytes.size()) {
        return p;
    }
    file.flush();
    AVFormatContext *format = nullptr;
    const QByteArray name = QFile::encodeName(file.fileName());
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0) {
        return p;
    }
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVStream *stream = format->streams[0];
        p.codec = stream->codecpar->codec_id;
        p.profile = stream->codecpar->profile;
        p.sampleRate = stream->codecpar->sample_rate;
        p.channels = stream->codecpar->ch_layout.nb_channels;
        p.seconds = double(stream->duration) * av_q2d(stream->time_base);
    }
    avformat_close_input(&format);
    return p;
}

} // namespace

class TestVoiceCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (server.isEmpty()) {
            QSKIP("No sound server can start here (pulseaudio is not installed); nothing was recorded.");
        }
        QVERIFY(runtime_.isValid());
        socket_ = runtime_.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), runtime_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        daemon_.setProcessEnvironment(env);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // No configuration of the machine: one socket, a null source as the default input.
        daemon_.start(server, {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                               QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"),
                               QStringLiteral("-L"),
                               QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket_),
                               QStringLiteral("-L"), QStringLiteral("module-null-source source_name=vardek_null_input"),
                               QStringLiteral("-L"), QStringLiteral("module-null-sink")});
        if (!daemon_.waitForStarted(5000)) {
            QSKIP("The sound server did not start here; nothing was recorded.");
        }
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(socket_) && daemon_.state() == QProcess::Running && waited.elapsed() < 10000) {
            daemon_.waitForFinished(50);
        }
        if (!QFileInfo::exists(socket_)) {
            QSKIP("The sound server did not open its socket here; nothing was recorded.");
        }
        // Before anything asks for audio devices.
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(socket_));
    }

    void cleanupTestCase()
    {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(5000)) {
                daemon_.kill();
                daemon_.waitForFinished(2000);
            }
        }
    }

    void aSecondFromTheNullSourceBecomesANote()
    {
        QTemporaryDir folder;
        murvex::VoiceRecorderService service(audioRecorderFactoryFromLibrary(), Clock::system(), folder.path());
        test::await(service.startVoiceNote());
        if (!test::await(service.voiceIsRecording())) {
            QSKIP("The sound server offers no input to record from; nothing was recorded.");
        }
        // The level wave fills as the microphone delivers (every 50 ms).
        QTRY_VERIFY_WITH_TIMEOUT(service.voiceRecordingLevels().size() >= 20, 10000);
        QVERIFY(service.voiceRecordingLevels().size() <= 400);
        const QStringList files = QDir(folder.path()).entryList({QStringLiteral("voice-*.m4a")}, QDir::Files);
        QCOMPARE(files.size(), 1);

        const std::optional<murvex::CapturedVoice> voice = test::await(service.stopVoiceNote());
        QVERIFY(voice);
        QVERIFY(!voice->bytes.isEmpty());
        QCOMPARE(voice->fileName, QStringLiteral("voice.m4a"));
        QCOMPARE(voice->contentType, QStringLiteral("audio/mp4"));
        QVERIFY(voice->durationSec >= 1 && voice->durationSec <= 3600);

        const Probe p = probe(voice->bytes);
        QCOMPARE(p.codec, AV_CODEC_ID_AAC);
        QCOMPARE(p.profile, FF_PROFILE_AAC_LOW);
        QCOMPARE(p.sampleRate, 44100);
        QCOMPARE(p.channels, 1);
        // At least the second the levels took to arrive.
        QVERIFY2(p.seconds >= 0.9, qPrintable(QString::number(p.seconds)));

        const std::optional<murvex::VoiceShape> shape = murvex::voiceShapeFromBytes(voice->bytes);
        QVERIFY(shape);
        QVERIFY(shape->durationUs >= 900'000);
        QCOMPARE(shape->bars.size(), murvex::kVoiceBarCount);
        // The recorder is released after the stop.
        QVERIFY(!test::await(service.voiceIsRecording()));
    }

private:
    QTemporaryDir runtime_;
    QString socket_;
    QProcess daemon_;
};

QTEST_MAIN(TestVoiceCapture)
#include "tst_voice_capture.moc"
