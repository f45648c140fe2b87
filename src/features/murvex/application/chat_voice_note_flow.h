#pragma once

// The composer's voice notes: start (with the microphone's permission), the one-second clock that
// finishes a recording by itself at 45:00, finish (resuming when the microphone had not started
// yet), cancel, and the send: a copy kept in the chat's voice folder, the upload like an
// attachment (without a place in the pending list), and the hand-over to the chat page. A note
// whose upload fails, or that cannot go because the chat lacks its bot or organization, is kept
// as a failed message that the user can send again or discard.

#include "features/murvex/domain/murvex_message.h"
#include "features/murvex/domain/voice_shape.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class Clock;
class TimerHandle;
}

namespace vardek::murvex {

class ChatLocalStore;
class ChatUploadQueue;
class VoiceRecorderService;

class ChatVoiceNoteFlow : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The conversation's group (bot and organization ids), when loaded.
        std::function<std::optional<MurvexGroup>()> group;
        // The current reply target, and clearing it.
        std::function<std::optional<MurvexMessage>()> replyTarget;
        std::function<void()> clearReply;
        // The chat page's send of a voice message (text "", these attachments, the reply).
        std::function<QCoro::Task<>(QList<MurvexAttachment>, std::optional<MurvexMessage>)> submit;
        // The conversation controller's failed voice message.
        std::function<QCoro::Task<>(int, QString, QString, std::optional<MurvexMessage>)> queueFailedVoice;
    };

    static constexpr int kAutoFinishSeconds = 2700;

    ChatVoiceNoteFlow(VoiceRecorderService &recorder, ChatUploadQueue &uploads, std::shared_ptr<ChatLocalStore> store,
                      Clock &clock, QString groupId, Hooks hooks, QObject *parent = nullptr);
    ~ChatVoiceNoteFlow() override;

    bool isRecording() const { return recording_; }
    bool isBusy() const { return busy_; }
    int seconds() const { return seconds_; }

    QCoro::Task<> startVoice();
    QCoro::Task<> finishVoice();
    QCoro::Task<> cancelVoice();
    // The composer goes: the clock stops and a running recording is cancelled, then released.
    void shutDown();

signals:
    void recordingChanged(bool recording);
    void secondsChanged(int seconds);
    void notice(const QString &text);
    void failed(std::exception_ptr error);

private:
    void startVoiceTicker();
    void stopVoiceTicker();
    void tick();
    void setRecording(bool recording);
    void setSeconds(int seconds);
    QCoro::Task<bool> resumeVoice();
    QCoro::Task<> sendVoice(CapturedVoice voice);

    VoiceRecorderService &recorder_;
    ChatUploadQueue &uploads_;
    std::shared_ptr<ChatLocalStore> store_;
    Clock &clock_;
    QString groupId_;
    Hooks hooks_;
    bool recording_ = false;
    bool busy_ = false;
    int seconds_ = 0;
    std::unique_ptr<TimerHandle> ticker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek::murvex
