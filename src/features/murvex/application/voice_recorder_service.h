#pragma once

// The one voice recorder of the app: start, stop, cancel and release run strictly one at a time
// in call order; each recording gets a fresh platform recorder, writes "voice-<ms>.m4a" into a
// private temporary folder (0700) and publishes its live levels (at most the newest 400).

#include "core/async/serial_queue.h"
#include "core/system/audio_recorder.h"
#include "features/murvex/domain/voice_shape.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class Clock;
}

namespace vardek::murvex {

class VoiceRecorderService : public QObject {
    Q_OBJECT
public:
    // folder: where recordings go (made 0700 when missing).
    VoiceRecorderService(AudioRecorderFactory factory, Clock &clock, QString folder, QObject *parent = nullptr);
    ~VoiceRecorderService() override;

    // Starts a recording when none runs and the microphone may be used; completes normally when
    // it may not (ask voiceIsRecording, then microphoneAccess for why). Fails with the recorder's
    // error.
    QCoro::Task<> startVoiceNote();
    // What the last start found of the microphone.
    MicrophoneAccess microphoneAccess() const { return lastAccess_; }
    // Not queued; false without a recorder or when it has gone away.
    QCoro::Task<bool> voiceIsRecording();
    // The finished recording, or none when nothing usable was recorded.
    QCoro::Task<std::optional<CapturedVoice>> stopVoiceNote();
    // Stops a recording and deletes its file; never fails.
    QCoro::Task<> cancelVoiceNote();
    QCoro::Task<> disposeVoiceNote();

    // The live levels of the recording, oldest first (empty at each start).
    const QList<double> &voiceRecordingLevels() const { return voiceRecordingLevels_; }
    const QString &folder() const { return folder_; }

signals:
    void levelsChanged();

private:
    QCoro::Task<> runStart();
    QCoro::Task<std::optional<CapturedVoice>> runStop();
    QCoro::Task<> runCancel();
    QCoro::Task<> releaseRecorder();
    AudioRecorder &openRecorder();
    void beginLevels();
    void endLevels();
    void pushLevel(quint64 generation, double decibels);

    AudioRecorderFactory factory_;
    Clock &clock_;
    QString folder_;
    SerialQueue oneAtATime_;
    std::unique_ptr<AudioRecorder> recorder_;
    std::optional<QDateTime> startedAt_;
    QList<double> voiceRecordingLevels_;
    double heldLevel_ = 0.18;
    bool subscribed_ = false;
    quint64 generation_ = 0;
    MicrophoneAccess lastAccess_ = MicrophoneAccess::granted;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A private temporary folder for recordings (mode 0700), made once per run.
QString privateVoiceFolder();

} // namespace vardek::murvex
