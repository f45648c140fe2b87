/*
 * Runs a voice note from the microphone to the chat. startVoice() begins the capture and the
 * ticker, finishVoice() stops both and hands the bytes to sendVoice(), which saves, uploads and
 * then submits the note or queues it as failed. busy_ keeps starting and finishing from
 * overlapping. The object can be destroyed while a coroutine waits, so each coroutine holds its
 * own reference to the alive_ flag and checks it before touching members again.
 */
#include "features/murvex/application/chat_voice_note_flow.h"

#include "core/async/clock.h"
#include "features/murvex/application/chat_upload_queue.h"
#include "features/murvex/application/voice_recorder_service.h"
#include "features/murvex/data/chat_local_store.h"

#include <QPointer>

namespace vardek::murvex {

ChatVoiceNoteFlow::ChatVoiceNoteFlow(VoiceRecorderService &recorder, ChatUploadQueue &uploads,
                                     std::shared_ptr<ChatLocalStore> store, Clock &clock, QString groupId, Hooks hooks,
                                     QObject *parent)
    : QObject(parent), recorder_(recorder), uploads_(uploads), store_(std::move(store)), clock_(clock),
      groupId_(std::move(groupId)), hooks_(std::move(hooks))
{
}

// Coroutines still waiting share this flag and leave without using the object once it is false.
ChatVoiceNoteFlow::~ChatVoiceNoteFlow()
{
    *alive_ = false;
}

void ChatVoiceNoteFlow::setRecording(bool recording)
{
    if (recording_ != recording) {
        recording_ = recording;
        emit recordingChanged(recording);
    }
}

void ChatVoiceNoteFlow::setSeconds(int seconds)
{
    if (seconds_ != seconds) {
        seconds_ = seconds;
        emit secondsChanged(seconds);
    }
}

void ChatVoiceNoteFlow::startVoiceTicker()
{
    stopVoiceTicker();
    // Also resets the count after a resume, because resumeVoice() starts a new capture.
    setSeconds(0);
    QPointer<ChatVoiceNoteFlow> self(this);
    ticker_ = clock_.schedule(std::chrono::seconds(1), [self] {
        if (self) {
            self->tick();
        }
    });
}

void ChatVoiceNoteFlow::tick()
{
    QPointer<ChatVoiceNoteFlow> self(this);
    // The next tick is scheduled before the limit is checked, because finishVoice() stops the
    // ticker; scheduled afterwards, it would keep running past the finish. If finishVoice()
    // returns early because busy_ is set, the next tick tries again: 2699 becomes 2700 and calls
    // it, and 2701 still passes the check.
    ticker_ = clock_.schedule(std::chrono::seconds(1), [self] {
        if (self) {
            self->tick();
        }
    });
    setSeconds(seconds_ + 1);
    if (seconds_ >= kAutoFinishSeconds) {
        finishVoice();
    }
}

void ChatVoiceNoteFlow::stopVoiceTicker()
{
    ticker_.reset();
}

QCoro::Task<> ChatVoiceNoteFlow::startVoice()
{
    if (busy_) {
        co_return;
    }
    busy_ = true;
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    bool recording = false;
    try {
        co_await recorder_.startVoiceNote();
        if (!*alive) {
            co_return;
        }
        // Starting without an exception does not prove that audio is being captured, so the
        // recorder is asked; a false answer leads to one of the two notices below.
        recording = co_await recorder_.voiceIsRecording();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (failure) {
        emit failed(failure);
    } else if (recording) {
        startVoiceTicker();
        setRecording(true);
    } else if (recorder_.microphoneAccess() == MicrophoneAccess::noDevice) {
        emit notice(QStringLiteral("No microphone was found. Connect one to record a voice note."));
    } else {
        emit notice(QStringLiteral("Allow microphone access to record a voice note."));
    }
    busy_ = false;
}

// Starts a new capture after one that yielded nothing. Errors are swallowed and reported as false,
// because finishVoice() then shows its own failure. busy_ is left alone, since finishVoice() still
// holds it.
QCoro::Task<bool> ChatVoiceNoteFlow::resumeVoice()
{
    const std::shared_ptr<bool> alive = alive_;
    try {
        co_await recorder_.startVoiceNote();
        if (!*alive) {
            co_return false;
        }
        if (co_await recorder_.voiceIsRecording()) {
            if (!*alive) {
                co_return false;
            }
            startVoiceTicker();
            setRecording(true);
            co_return true;
        }
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<> ChatVoiceNoteFlow::finishVoice()
{
    if (busy_) {
        co_return;
    }
    // Less than one full tick: the recording is not stopped, so the user can simply go on.
    if (seconds_ == 0) {
        emit notice(QStringLiteral("Hold a little longer to send a voice note."));
        co_return;
    }
    busy_ = true;
    // Stopped before the wait, so that no tick counts on while the recorder finishes.
    stopVoiceTicker();
    const std::shared_ptr<bool> alive = alive_;
    std::optional<CapturedVoice> voice;
    std::exception_ptr failure;
    try {
        voice = co_await recorder_.stopVoiceNote();
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and the recovery
        // below has to wait for resumeVoice().
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (failure || !voice || voice->bytes.isEmpty()) {
        const bool resumed = co_await resumeVoice();
        if (!*alive) {
            co_return;
        }
        // recording_ never went false on this path, so the composer stays in its recording state
        // while the count restarts from 0.
        if (resumed) {
            emit notice(QStringLiteral("The microphone is still starting. Keep recording, then send again."));
            busy_ = false;
            co_return;
        }
        setSeconds(0);
        setRecording(false);
        if (failure) {
            emit failed(failure);
        } else {
            emit notice(QStringLiteral("The microphone did not capture any audio. Try again."));
        }
        busy_ = false;
        co_return;
    }
    setSeconds(0);
    setRecording(false);
    // Released before the send, so that a new note can be started while this one uploads.
    busy_ = false;
    co_await sendVoice(std::move(*voice));
}

QCoro::Task<> ChatVoiceNoteFlow::cancelVoice()
{
    // The ticker goes first; otherwise a tick at the limit could finish and send the note that is
    // being cancelled.
    stopVoiceTicker();
    const std::shared_ptr<bool> alive = alive_;
    co_await recorder_.cancelVoiceNote();
    if (!*alive) {
        co_return;
    }
    setSeconds(0);
    setRecording(false);
}

void ChatVoiceNoteFlow::shutDown()
{
    stopVoiceTicker();
    if (recording_) {
        // This is no coroutine, so neither call is awaited; the cancel is issued before the
        // recorder is disposed.
        recorder_.cancelVoiceNote();
    }
    recorder_.disposeVoiceNote();
}

QCoro::Task<> ChatVoiceNoteFlow::sendVoice(CapturedVoice voice)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<MurvexGroup> group = hooks_.group ? hooks_.group() : std::nullopt;
    const std::optional<QString> botId = group ? group->botId : std::nullopt;
    const std::optional<QString> organizationId = group ? group->organizationId : std::nullopt;
    // Milliseconds times 1000: a clock at 1234 ms gives local-1234000. The same id names the saved
    // copy and the failed message.
    const QString localId = QStringLiteral("local-%1").arg(clock_.nowUtc().toMSecsSinceEpoch() * 1000);

    // A copy stays on disk until the note has gone, so no recording is lost.
    std::optional<QString> savedPath;
    try {
        // A failed save does not stop the upload; savedPath just stays empty.
        savedPath = store_->saveVoice(voice.bytes, QStringLiteral("m4a"), groupId_, localId);
    } catch (...) {
    }

    QList<MurvexAttachment> attachments;
    // Without both ids the upload is skipped, attachments stays empty and the note takes the
    // failure path below, as it does when the upload fails.
    const bool canUpload = botId && !botId->isEmpty() && organizationId && !organizationId->isEmpty();
    if (canUpload) {
        ChatSourceFile file;
        file.name = voice.fileName;
        file.size = voice.bytes.size();
        file.bytes = voice.bytes;
        const QList<ChatSourceFile> files{file};
        attachments = co_await uploads_.upload(*botId, files, *organizationId, voice.contentType, voice.durationSec,
                                               false);
        if (!*alive) {
            co_return;
        }
    }
    // Read after the upload, so the note answers the target chosen by then, and before
    // clearReply() removes it.
    const std::optional<MurvexMessage> reply = hooks_.replyTarget ? hooks_.replyTarget() : std::nullopt;
    if (!attachments.isEmpty()) {
        if (hooks_.clearReply) {
            hooks_.clearReply();
        }
        if (savedPath) {
            for (MurvexAttachment &attachment : attachments) {
                // Ties the sent attachment to the copy on disk.
                attachment.localPath = savedPath;
            }
        }
        if (hooks_.submit) {
            co_await hooks_.submit(attachments, reply);
        }
        co_return;
    }
    // The failed message refers to the recording by its path, so it needs a saved copy.
    if (savedPath && hooks_.queueFailedVoice) {
        if (hooks_.clearReply) {
            hooks_.clearReply();
        }
        try {
            co_await hooks_.queueFailedVoice(voice.durationSec, localId, *savedPath, reply);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // The hook was awaited, so the flow may be gone by the time its error arrives.
            if (*alive) {
                emit failed(error);
            }
        }
    }
}

} // namespace vardek::murvex
