/*
 * Finds the voice library in the directory of the binary that holds this code and wraps it in a
 * factory that loads it only when a recorder is asked for. If loading, symbol lookup or creation
 * yields nothing, the caller gets a recorder that reports no device, so the factory's result is
 * never null.
 */
#include "core/system/audio_recorder_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace vardek {

namespace {

// No library: no microphone.
class UnavailableAudioRecorder final : public AudioRecorder {
public:
    QCoro::Task<MicrophoneAccess> microphoneAccess() override { co_return MicrophoneAccess::noDevice; }
    QCoro::Task<bool> isRecording() override { co_return false; }
    QCoro::Task<> start(Settings, QString) override
    {
        throw AudioRecorderError(QStringLiteral("Unavailable"), QStringLiteral("Recording is not available."));
        // Unreachable, but it makes this a coroutine: the exception is kept in the task and
        // surfaces when the task is awaited, not at the call.
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }
    QCoro::Task<> dispose() override { co_return; }
    void setLevelListener(std::function<void(double)>) override {}
};

} // namespace

QString defaultAudioRecorderLibraryPath()
{
    Dl_info info{};
    // Only its address matters: dladdr maps it to the module that contains this code.
    static const int anchor = 0;
    QString directory;
    if (dladdr(&anchor, &info) != 0 && info.dli_fname) {
        directory = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    }
    return QDir(directory).filePath(QStringLiteral("vardek_voice"));
}

AudioRecorderFactory audioRecorderFactoryFromLibrary(const QString &path)
{
    return [path]() -> std::unique_ptr<AudioRecorder> {
        // Never unloaded: recorders and their moc data live in it until the process ends.
        QLibrary library(path);
        if (library.load()) {
            if (const auto entry = reinterpret_cast<VardekAudioRecorderEntry>(library.resolve(kAudioRecorderFactoryEntry))) {
                if (AudioRecorder *recorder = entry()) {
                    return std::unique_ptr<AudioRecorder>(recorder);
                }
            }
        }
        return std::make_unique<UnavailableAudioRecorder>();
    };
}

} // namespace vardek
