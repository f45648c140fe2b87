#pragma once

// A fake of the platform audio recorder: a rig hands out recorders that share one script (the
// microphone's permission, a failing start, a stop that captured nothing, the recorder gone once)
// and counts what was asked of them. A stop writes the script's bytes into the recording file;
// levels are sent by hand (emitLevel). The demo and the pictures use it too.

#include "core/system/audio_recorder.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <memory>

namespace vardek::test {

struct FakeAudioRig {
    MicrophoneAccess access = MicrophoneAccess::granted;
    bool startFails = false;
    bool noSamples = false;     // the next stop reports that nothing was captured
    bool goneOnce = false;      // the next isRecording answers that the recorder went away
    QByteArray fileBytes = QByteArray("fake m4a bytes");
    int created = 0;
    int starts = 0;
    int stops = 0;
    int disposes = 0;
    QStringList paths;          // every recording file started
    std::function<void(double)> listener;

    void emitLevel(double decibels)
    {
        if (listener) {
            listener(decibels);
        }
    }
    AudioRecorderFactory factory();
};

class FakeAudioRecorder final : public AudioRecorder {
public:
    explicit FakeAudioRecorder(std::shared_ptr<FakeAudioRig> rig) : rig_(std::move(rig)) { ++rig_->created; }

    QCoro::Task<MicrophoneAccess> microphoneAccess() override { co_return rig_->access; }
    QCoro::Task<bool> isRecording() override
    {
        if (rig_->goneOnce) {
            rig_->goneOnce = false;
            throw AudioRecorderError(QStringLiteral("Record"), QStringLiteral("The recorder has gone away."));
        }
        co_return recording_;
    }
    QCoro::Task<> start(Settings, QString path) override
    {
        ++rig_->starts;
        if (rig_->startFails) {
            throw AudioRecorderError(QStringLiteral("Start"), QStringLiteral("The microphone could not start."));
        }
        path_ = path;
        rig_->paths.append(path);
        QFile file(path); // the file exists from the start, as with a real recorder
        if (file.open(QIODevice::WriteOnly)) {
            file.close();
        }
        recording_ = true;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++rig_->stops;
        recording_ = false;
        if (rig_->noSamples) {
            rig_->noSamples = false;
            throw AudioRecorderError(QStringLiteral("Stop"), QStringLiteral("The recorder had no samples."));
        }
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(rig_->fileBytes);
        }
        co_return path_;
    }
    QCoro::Task<> dispose() override
    {
        ++rig_->disposes;
        recording_ = false;
        co_return;
    }
    void setLevelListener(std::function<void(double)> listener) override { rig_->listener = std::move(listener); }

private:
    std::shared_ptr<FakeAudioRig> rig_;
    bool recording_ = false;
    QString path_;
};

inline AudioRecorderFactory FakeAudioRig::factory()
{
    // The rig outlives its recorders in every user (tests, demo); they keep a non-owning handle.
    std::shared_ptr<FakeAudioRig> self(this, [](FakeAudioRig *) {});
    return [self]() -> std::unique_ptr<AudioRecorder> { return std::make_unique<FakeAudioRecorder>(self); };
}

} // namespace vardek::test
