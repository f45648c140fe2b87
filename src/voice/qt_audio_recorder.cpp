/*
 * Records the default input into the voice encoder and measures its level on the way. start()
 * opens the encoder, then the audio source; each readyRead leads to readAvailable(), which feeds
 * the encoder and adds to a running sum of squares that the timer turns into a level. stop() takes
 * the waiting samples and finishes the file, while close() is the teardown shared by stopping,
 * disposal, destruction and a source that fails to start. A non-null source_ is what marks a
 * recording in progress.
 */
#include "voice/qt_audio_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <cmath>
#include <limits>

namespace vardek::voice {

double pcmLevelDb(const std::int16_t *samples, std::size_t count)
{
    if (count == 0) {
        return -std::numeric_limits<double>::infinity();
    }
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = samples[i] / 32768.0;
        sum += v * v;
    }
    const double rms = std::sqrt(sum / double(count));
    return rms > 0 ? 20.0 * std::log10(rms) : -std::numeric_limits<double>::infinity();
}

QtAudioRecorder::QtAudioRecorder()
{
    // Connected once here because the timer outlives each recording; the input device is new every
    // time, so start() connects that one.
    connect(&levelTimer_, &QTimer::timeout, this, &QtAudioRecorder::reportLevel);
}

QtAudioRecorder::~QtAudioRecorder()
{
    close();
}

QCoro::Task<MicrophoneAccess> QtAudioRecorder::microphoneAccess()
{
    // The desktop asks no permission for its inputs: without a default input there is no microphone.
    co_return QMediaDevices::defaultAudioInput().isNull() ? MicrophoneAccess::noDevice : MicrophoneAccess::granted;
}

QCoro::Task<bool> QtAudioRecorder::isRecording()
{
    co_return source_ != nullptr;
}

QCoro::Task<> QtAudioRecorder::start(Settings settings, QString path)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        throw AudioRecorderError(QStringLiteral("NoInput"), QStringLiteral("There is no microphone."));
    }
    QAudioFormat format;
    format.setSampleRate(settings.sampleRate);
    format.setChannelCount(settings.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    try {
        // Opened before the audio source is created, so a path or encoder failure leaves no source
        // to undo.
        encoder_.open(path, settings.sampleRate, settings.channels, settings.bitRate);
    } catch (const std::exception &error) {
        throw AudioRecorderError(QStringLiteral("Start"), QString::fromStdString(error.what()));
    }
    path_ = path;
    source_ = new QAudioSource(device, format, this);
    // A tenth of a second in bytes: 44100 / 10 * 2 * 1 = 8820 for mono at 44.1 kHz.
    source_->setBufferSize(settings.sampleRate / 10 * int(sizeof(std::int16_t)) * settings.channels);
    input_ = source_->start();
    if (!input_ || source_->error() != QAudio::NoError) {
        close();
        throw AudioRecorderError(QStringLiteral("Start"), QStringLiteral("The microphone could not start."));
    }
    connect(input_, &QIODevice::readyRead, this, &QtAudioRecorder::readAvailable);
    // Cleared so that the first level holds nothing from an earlier recording.
    sumSquares_ = 0;
    levelSamples_ = 0;
    levelTimer_.start(int(settings.levelInterval.count()));
    co_return;
}

void QtAudioRecorder::readAvailable()
{
    if (!input_) {
        return;
    }
    const QByteArray bytes = input_->readAll();
    const auto *samples = reinterpret_cast<const std::int16_t *>(bytes.constData());
    const std::size_t count = std::size_t(bytes.size()) / sizeof(std::int16_t);
    try {
        encoder_.write(samples, count);
    } catch (...) {
        // A write failure shows at the stop: the file is incomplete.
    }
    // Squares are summed rather than a level taken per buffer, because timer ticks and buffers do
    // not line up: one tick may cover several buffers or none.
    for (std::size_t i = 0; i < count; ++i) {
        const double v = samples[i] / 32768.0;
        sumSquares_ += v * v;
    }
    levelSamples_ += std::int64_t(count);
}

void QtAudioRecorder::reportLevel()
{
    if (!listener_) {
        return;
    }
    // Stays at minus infinity for an interval with no samples or only zeros, which keeps zero out
    // of the division and the logarithm.
    double level = -std::numeric_limits<double>::infinity();
    if (levelSamples_ > 0 && sumSquares_ > 0) {
        level = 20.0 * std::log10(std::sqrt(sumSquares_ / double(levelSamples_)));
    }
    sumSquares_ = 0;
    levelSamples_ = 0;
    listener_(level);
}

QCoro::Task<std::optional<QString>> QtAudioRecorder::stop()
{
    if (!source_) {
        co_return std::nullopt;
    }
    levelTimer_.stop();
    // Fetches what is already waiting while the device is still open, so the end of the recording
    // reaches the encoder before finish().
    readAvailable();
    source_->stop();
    try {
        encoder_.finish();
    } catch (const std::exception &error) {
        close();
        throw AudioRecorderError(QStringLiteral("Stop"), QString::fromStdString(error.what()));
    }
    const std::int64_t frames = encoder_.framesWritten();
    close();
    if (frames == 0) {
        throw AudioRecorderError(QStringLiteral("Stop"), QStringLiteral("The recorder had no samples."));
    }
    co_return path_;
}

QCoro::Task<> QtAudioRecorder::dispose()
{
    close();
    co_return;
}

void QtAudioRecorder::setLevelListener(std::function<void(double)> listener)
{
    listener_ = std::move(listener);
}

// May run repeatedly, as each step accepts a recorder that is already closed. The input is
// disconnected before the source stops, so no late readyRead reaches readAvailable() during the
// teardown.
void QtAudioRecorder::close()
{
    levelTimer_.stop();
    if (input_) {
        disconnect(input_, nullptr, this, nullptr);
    }
    input_.clear();
    if (source_) {
        source_->stop();
        // Deletion waits for the event loop, so the source is not destroyed beneath one of its own
        // signals.
        source_->deleteLater();
        source_ = nullptr;
    }
    encoder_.abandon();
}

} // namespace vardek::voice

// C linkage keeps the symbol name unmangled, so it can be looked up by that name. No pointer is
// kept here: the caller owns the recorder.
extern "C" Q_DECL_EXPORT vardek::AudioRecorder *vardek_create_audio_recorder()
{
    return new vardek::voice::QtAudioRecorder();
}
