#pragma once

// The platform recorder of voice notes: QAudioSource on the default input (16-bit mono at
// 44.1 kHz), each buffer encoded as it arrives by VoiceM4aEncoder, and the level of the samples of
// every 50 ms reported in dBFS. No default input counts as a refused permission.

#include "core/system/audio_recorder.h"
#include "voice/voice_m4a_encoder.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>

class QAudioSource;
class QIODevice;

namespace vardek::voice {

// The level of 16-bit samples in dBFS (RMS against full scale); -inf for silence or none.
double pcmLevelDb(const std::int16_t *samples, std::size_t count);

class QtAudioRecorder final : public QObject, public AudioRecorder {
    Q_OBJECT
public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    QCoro::Task<MicrophoneAccess> microphoneAccess() override;
    QCoro::Task<bool> isRecording() override;
    QCoro::Task<> start(Settings settings, QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<> dispose() override;
    void setLevelListener(std::function<void(double)> listener) override;

private:
    void readAvailable();
    void reportLevel();
    void close();

    QAudioSource *source_ = nullptr;
    QPointer<QIODevice> input_;
    VoiceM4aEncoder encoder_;
    QString path_;
    QTimer levelTimer_;
    double sumSquares_ = 0;
    std::int64_t levelSamples_ = 0;
    std::function<void(double)> listener_;
};

} // namespace vardek::voice
