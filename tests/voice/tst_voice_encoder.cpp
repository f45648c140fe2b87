// The voice library: the encoder's .m4a read back through libavformat (AAC-LC, mono, 44.1 kHz, the
// recorded length) and through the chat's own waveform reader, the level of PCM in dBFS, and a
// machine without a microphone refusing to record.

#include "core/system/audio_recorder_library.h"
#include "features/murvex/domain/voice_shape.h"
#include "voice/qt_audio_recorder.h"
#include "voice/voice_m4a_encoder.h"
#include "support/await.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace vardek;
using namespace vardek::voice;

namespace {

// Builds mono 16-bit samples of a sine. The count is rate times seconds, cut to a whole number, so
// 44100 and 3.0 give 132300 samples. Amplitude is a share of full scale from 0 to 1; above 1 the
// product would no longer fit the 16-bit sample.
std::vector<std::int16_t> tone(int sampleRate, double seconds, double hz, double amplitude)
{
    std::vector<std::int16_t> samples(std::size_t(sampleRate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = std::int16_t(amplitude * 32767 * std::sin(2 * M_PI * hz * double(i) / sampleRate));
    }
    return samples;
}

struct Probe {
    // The defaults match no encoded note, so a file that could not be read fails the comparisons
    // instead of passing by chance.
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = -1;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
    QString format;
};

// Answers the defaults when the file does not open, and also when it holds anything other than
// exactly one stream. The caller therefore needs no separate error path.
Probe probe(const QString &path)
{
    Probe p;
    AVFormatContext *format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // On failure libavformat frees the context itself and leaves the pointer null, so this return
    // has nothing to close. Past this point the context must reach avformat_close_input.
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0) {
        return p;
    }
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVStream *stream = format->streams[0];
        p.codec = stream->codecpar->codec_id;
        p.profile = stream->codecpar->profile;
        p.sampleRate = stream->codecpar->sample_rate;
        p.channels = stream->codecpar->ch_layout.nb_channels;
        // The duration counts ticks of the stream's time base: 132300 ticks of 1/44100 s make 3.0
        // s.
        p.seconds = stream->duration * av_q2d(stream->time_base);
        // Copied into a QString because the name is read after the context is closed. For this
        // container libavformat gives a comma-separated list of names, which is why the test looks
        // for "mp4" inside it.
        p.format = QString::fromLatin1(format->iformat->name);
    }
    avformat_close_input(&format);
    return p;
}

} // namespace

// The slots share no state and can run in any order. None of them records, so no sound server is
// needed here.
class TestVoiceEncoder : public QObject {
    Q_OBJECT

private slots:
    void encodedToneReadsBackAsAacLcMono()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voice-1.m4a"));
        const std::vector<std::int16_t> samples = tone(44100, 3.0, 440, 0.5);
        VoiceM4aEncoder encoder;
        encoder.open(path, 44100, 1, 64000);
        // In uneven buffers, as the microphone delivers them.
        std::size_t at = 0;
        // 777 does not divide AAC-LC's frame of 1024 samples, so the encoder has to carry
        // leftovers from one call to the next. The 132300 samples make 170 full buffers and a last
        // one of 210, which std::min cuts to size.
        for (std::size_t chunk = 777; at < samples.size(); at += chunk) {
            encoder.write(samples.data() + at, std::min(chunk, samples.size() - at));
        }
        // The file must be finished before it is probed, since an MP4 file cannot be read back
        // until its index is written.
        encoder.finish();
        QCOMPARE(encoder.framesWritten(), qint64(samples.size()));

        const Probe p = probe(path);
        QCOMPARE(p.codec, AV_CODEC_ID_AAC);
        QCOMPARE(p.profile, FF_PROFILE_AAC_LOW);
        QCOMPARE(p.sampleRate, 44100);
        QCOMPARE(p.channels, 1);
        // The 0.05 s of slack is 2205 samples, a little over two AAC frames, which leaves room for
        // the codec's padding at either end.
        QVERIFY2(std::abs(p.seconds - 3.0) < 0.05, qPrintable(QString::number(p.seconds)));
        QVERIFY(p.format.contains(QLatin1String("mp4")));
        // About 64 kbit/s: 3 s make about 24 kB.
        const qint64 size = QFileInfo(path).size();
        QVERIFY2(size > 15'000 && size < 35'000, qPrintable(QString::number(size)));

        // The chat's own waveform reader sees a 3 s note with a shape.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<murvex::VoiceShape> shape = murvex::voiceShapeFromBytes(file.readAll());
        QVERIFY(shape);
        QVERIFY2(std::abs(shape->durationUs - 3'000'000) < 50'000, qPrintable(QString::number(shape->durationUs)));
        QCOMPARE(shape->bars.size(), murvex::kVoiceBarCount);
    }

    void unwritableFileFailsToOpen()
    {
        VoiceM4aEncoder encoder;
        // The parent folder does not exist, so opening has to throw, and the encoder must report
        // itself closed afterwards.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 encoder.open(QStringLiteral("/nonexistent-folder/voice-1.m4a"), 44100, 1, 64000));
        QVERIFY(!encoder.isOpen());
    }

    void pcmLevel_data()
    {
        QTest::addColumn<int>("amplitude");
        QTest::addColumn<double>("decibels");
        // Expected values are 20·log10(amplitude / 32767): 16384 gives about -6.02 and 3277 about
        // -20.
        QTest::newRow("full-scale square") << 32767 << 0.0;
        QTest::newRow("half scale") << 16384 << -6.02;
        QTest::newRow("a tenth") << 3277 << -20.0;
    }
    void pcmLevel()
    {
        QFETCH(int, amplitude);
        QFETCH(double, decibels);
        std::vector<std::int16_t> square(1000);
        for (std::size_t i = 0; i < square.size(); ++i) {
            // A square wave has the same peak and RMS, so the expected level follows from the
            // amplitude alone. Negating 32767 still fits 16 bits.
            square[i] = std::int16_t(i % 2 ? amplitude : -amplitude);
        }
        QVERIFY(std::abs(pcmLevelDb(square.data(), square.size()) - decibels) < 0.05);
        const std::vector<std::int16_t> silence(100, 0);
        // Zero has no finite logarithm, so silence is minus infinity, and an empty buffer with a
        // null pointer must answer the same.
        QCOMPARE(pcmLevelDb(silence.data(), silence.size()), -std::numeric_limits<double>::infinity());
        QCOMPARE(pcmLevelDb(nullptr, 0), -std::numeric_limits<double>::infinity());
    }

    // Without the voice library recording is refused as if there were no microphone.
    void missingLibraryMeansNoMicrophone()
    {
        // The factory must still hand out a recorder when the library cannot be loaded; the test
        // uses it without a null check.
        const AudioRecorderFactory factory = audioRecorderFactoryFromLibrary(QStringLiteral("/nonexistent/vardek_voice"));
        const std::unique_ptr<AudioRecorder> recorder = factory();
        QCOMPARE(vardek::test::await(recorder->microphoneAccess()), MicrophoneAccess::noDevice);
        QVERIFY(!vardek::test::await(recorder->isRecording()));
        // The library beside vardek_app loads and makes the real recorder.
        QVERIFY(dynamic_cast<QtAudioRecorder *>(audioRecorderFactoryFromLibrary()().get()));
    }
};

QTEST_MAIN(TestVoiceEncoder)
#include "tst_voice_encoder.moc"
