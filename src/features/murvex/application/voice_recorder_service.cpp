#include "features/murvex/application/voice_recorder_service.h"

#include "core/async/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <QTemporaryDir>

namespace vardek::murvex {

namespace {

constexpr int kLevelKeep = 400;
constexpr double kRestingLevel = 0.18;

bool recorderIsGone(const AudioRecorderError &error)
{
    return error.code() == QLatin1String("Record");
}

bool sinkHadNoSamples(const AudioRecorderError &error)
{
    return (QString::fromStdString(error.what()) + QLatin1Char(' ') + error.details()).toLower().contains(
        QLatin1String("no samples"));
}

} // namespace

QString privateVoiceFolder()
{
    static QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("vardek-voice-XXXXXX")));
    if (!folder.isValid()) {
        return QString();
    }
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder.path();
}

VoiceRecorderService::VoiceRecorderService(AudioRecorderFactory factory, Clock &clock, QString folder, QObject *parent)
    : QObject(parent), factory_(std::move(factory)), clock_(clock), folder_(std::move(folder))
{
}

VoiceRecorderService::~VoiceRecorderService()
{
    *alive_ = false;
    if (recorder_) {
        recorder_->setLevelListener({});
    }
}

AudioRecorder &VoiceRecorderService::openRecorder()
{
    if (!recorder_) {
        recorder_ = factory_();
    }
    return *recorder_;
}

void VoiceRecorderService::beginLevels()
{
    ++generation_;
    subscribed_ = true;
    heldLevel_ = kRestingLevel;
    voiceRecordingLevels_.clear();
    emit levelsChanged();
    const quint64 generation = generation_;
    QPointer<VoiceRecorderService> self(this);
    recorder_->setLevelListener([self, generation](double decibels) {
        if (self) {
            self->pushLevel(generation, decibels);
        }
    });
}

void VoiceRecorderService::endLevels()
{
    subscribed_ = false;
    ++generation_;
    heldLevel_ = kRestingLevel;
    if (recorder_) {
        recorder_->setLevelListener({});
    }
}

void VoiceRecorderService::pushLevel(quint64 generation, double decibels)
{
    if (!subscribed_ || generation != generation_) {
        return;
    }
    heldLevel_ = heldLevel_ * 0.35 + voiceLevelFromDb(decibels) * 0.65;
    voiceRecordingLevels_.append(heldLevel_);
    if (voiceRecordingLevels_.size() > kLevelKeep) {
        voiceRecordingLevels_.remove(0, voiceRecordingLevels_.size() - kLevelKeep);
    }
    emit levelsChanged();
}

QCoro::Task<> VoiceRecorderService::releaseRecorder()
{
    endLevels();
    std::unique_ptr<AudioRecorder> held = std::move(recorder_);
    startedAt_.reset();
    if (held) {
        try {
            co_await held->dispose();
        } catch (...) {
        }
    }
}

namespace {
// What a queued operation does once the service has gone.
QCoro::Task<> nothingLeft()
{
    co_return;
}
QCoro::Task<std::optional<CapturedVoice>> nothingCaptured()
{
    co_return std::nullopt;
}
} // namespace

// An operation whose turn comes after the service has gone does nothing (a page that closes last
// can queue its release behind the end of the run).
QCoro::Task<> VoiceRecorderService::startVoiceNote()
{
    return oneAtATime_.run([this, alive = alive_] { return *alive ? runStart() : nothingLeft(); });
}

QCoro::Task<std::optional<CapturedVoice>> VoiceRecorderService::stopVoiceNote()
{
    return oneAtATime_.run([this, alive = alive_] { return *alive ? runStop() : nothingCaptured(); });
}

QCoro::Task<> VoiceRecorderService::cancelVoiceNote()
{
    return oneAtATime_.run([this, alive = alive_] { return *alive ? runCancel() : nothingLeft(); });
}

QCoro::Task<> VoiceRecorderService::disposeVoiceNote()
{
    return oneAtATime_.run([this, alive = alive_] { return *alive ? releaseRecorder() : nothingLeft(); });
}

QCoro::Task<bool> VoiceRecorderService::voiceIsRecording()
{
    if (!recorder_) {
        co_return false;
    }
    try {
        co_return co_await recorder_->isRecording();
    } catch (const AudioRecorderError &error) {
        if (recorderIsGone(error)) {
            co_return false;
        }
        throw;
    }
}

QCoro::Task<> VoiceRecorderService::runStart()
{
    const std::shared_ptr<bool> alive = alive_;
    bool recording = false;
    bool gone = false;
    try {
        recording = co_await openRecorder().isRecording();
    } catch (const AudioRecorderError &error) {
        if (!recorderIsGone(error)) {
            throw;
        }
        gone = true;
    }
    if (!*alive || recording) {
        co_return;
    }
    if (gone) {
        co_await releaseRecorder();
    }
    MicrophoneAccess access = MicrophoneAccess::refused;
    gone = false;
    try {
        access = co_await openRecorder().microphoneAccess();
    } catch (const AudioRecorderError &error) {
        if (!recorderIsGone(error)) {
            throw;
        }
        gone = true;
    }
    if (gone) {
        co_await releaseRecorder();
        access = co_await openRecorder().microphoneAccess();
    }
    if (!*alive) {
        co_return;
    }
    lastAccess_ = access;
    if (access != MicrophoneAccess::granted) {
        co_return;
    }
    const QDateTime now = clock_.nowUtc();
    const QString path =
        QDir(folder_).filePath(QStringLiteral("voice-%1.m4a").arg(now.toMSecsSinceEpoch()));
    std::exception_ptr failure;
    try {
        const AudioRecorder::Settings settings;
        co_await openRecorder().start(settings, path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (failure) {
        co_await releaseRecorder();
        std::rethrow_exception(failure);
    }
    startedAt_ = now;
    beginLevels();
}

QCoro::Task<std::optional<CapturedVoice>> VoiceRecorderService::runStop()
{
    const std::shared_ptr<bool> alive = alive_;
    if (!recorder_) {
        endLevels();
        co_return std::nullopt;
    }
    const QDateTime started = startedAt_.value_or(clock_.nowUtc());
    endLevels();
    std::optional<QString> path;
    std::exception_ptr failure;
    bool noSamples = false;
    bool wasRecording = true;
    try {
        wasRecording = co_await recorder_->isRecording();
        if (wasRecording) {
            path = co_await recorder_->stop();
        }
    } catch (const AudioRecorderError &error) {
        noSamples = sinkHadNoSamples(error);
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return std::nullopt;
    }
    if (failure) {
        co_await releaseRecorder();
        if (noSamples) {
            co_return std::nullopt;
        }
        std::rethrow_exception(failure);
    }
    if (!wasRecording || !path) {
        co_await releaseRecorder();
        co_return std::nullopt;
    }
    QFile file(*path);
    if (!file.exists() || file.size() == 0) {
        co_await releaseRecorder();
        co_return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        co_await releaseRecorder();
        throw AudioRecorderError(QStringLiteral("Read"), QStringLiteral("Could not read the recording."));
    }
    CapturedVoice voice;
    voice.bytes = file.readAll();
    const qint64 seconds = started.secsTo(clock_.nowUtc());
    voice.durationSec = int(std::clamp<qint64>(seconds, 1, 3600));
    co_await releaseRecorder();
    co_return voice;
}

QCoro::Task<> VoiceRecorderService::runCancel()
{
    const std::shared_ptr<bool> alive = alive_;
    startedAt_.reset();
    if (!recorder_) {
        endLevels();
        co_return;
    }
    try {
        endLevels();
        if (co_await recorder_->isRecording()) {
            const std::optional<QString> path = co_await recorder_->stop();
            if (path && QFileInfo::exists(*path)) {
                QFile::remove(*path);
            }
        }
    } catch (...) {
    }
    if (*alive) {
        co_await releaseRecorder();
    }
}

} // namespace vardek::murvex
