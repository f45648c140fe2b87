#pragma once

// The platform's audio recorder as the chat's voice notes use it: a recording into an .m4a file
// (AAC-LC, 64 kbit/s, 44.1 kHz, mono) with level reports in dBFS at a fixed interval. The real one
// (QAudioSource with the FFmpeg encoder) lives in the voice library, opened on first use
// (audio_recorder_library.h); tests use a fake.

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace vardek {

// A failure of the recorder. `code` "Record": the recorder has gone away; a message containing
// "no samples": nothing was captured.
class AudioRecorderError : public std::runtime_error {
public:
    AudioRecorderError(QString code, const QString &message, QString details = {})
        : std::runtime_error(message.toStdString()), code_(std::move(code)), details_(std::move(details))
    {
    }
    const QString &code() const { return code_; }
    const QString &details() const { return details_; }

private:
    QString code_;
    QString details_;
};

// Whether the microphone may be used; when not, why: the user refused it, or there is none.
enum class MicrophoneAccess { granted, refused, noDevice };

class AudioRecorder {
public:
    struct Settings {
        int bitRate = 64000;
        int sampleRate = 44100;
        int channels = 1;
        std::chrono::milliseconds levelInterval{50};
    };

    virtual ~AudioRecorder() = default;

    // Whether the microphone may be used: noDevice when there is no default input.
    virtual QCoro::Task<MicrophoneAccess> microphoneAccess() = 0;
    virtual QCoro::Task<bool> isRecording() = 0;
    // Starts recording into the file at `path`.
    virtual QCoro::Task<> start(Settings settings, QString path) = 0;
    // Stops and finishes the file; its path, or none when there is no file.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual QCoro::Task<> dispose() = 0;
    // The level reports (dBFS, -inf for silence) while recording; one listener, replaced by the
    // next call; an empty function stops the reports.
    virtual void setLevelListener(std::function<void(double)> listener) = 0;
};

using AudioRecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;

} // namespace vardek
