// Voice notes from the composer's side, on a fake recorder and the fake chat service: the one
// recorder's queue and live levels, the clock that finishes a recording at 45:00, the whole
// seconds of a note, a microphone that had not started yet, cancelling, and the notes that cannot
// go (no bot or organization, the pending list full, the network down), which stay as failed
// messages with their saved copy and reply.

#include "features/murvex/application/chat_upload_queue.h"
#include "features/murvex/application/chat_voice_note_flow.h"
#include "features/murvex/application/voice_recorder_service.h"
#include "features/murvex/data/chat_local_store.h"
#include "support/chat_test_app.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_platform_services.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// What the submit hook was given, in the order of the calls. The reply is the one handed over with
// the note, so it can be checked after the rig's own reply has been cleared.
struct Submitted {
    QList<MurvexAttachment> attachments;
    std::optional<MurvexMessage> reply;
};

// What the failed-voice hook was given. The path names the saved copy, which must still exist when
// the test looks, since sending again depends on it.
struct FailedVoice {
    int durationSec = 0;
    QString localId;
    QString path;
    std::optional<MurvexMessage> reply;
};

// The tests follow this reply by its id: it must arrive with the note, whether sent or failed, and
// stay in the rig when the recording is cancelled.
MurvexMessage replyTarget()
{
    MurvexMessage m;
    m.id = QStringLiteral("g1-m0001");
    m.content = QStringLiteral("What did you hear?");
    return m;
}

// The composer's voice side against the fake chat service.
struct VoiceRig {
    // The flow is built with its hooks before the group gets its ids below. That works because the
    // hooks read the rig's fields when they are called, not when they are made, which also lets a
    // test change the group or the reply later.
    VoiceRig()
        : clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)), t(&clock),
          recorder(audio.factory(), clock, folder.path()),
          uploads(t.c().read(murvexRepositoryProvider), clock, QStringLiteral("g1")),
          flow(recorder, uploads, t.c().read(chatLocalStoreProvider), clock, QStringLiteral("g1"), hooks())
    {
        me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 1);
        group.botId = QStringLiteral("bot-tutor");
        group.organizationId = QStringLiteral("org-halvora");
        // Flow and queue report into one list, so a test need not know which of the two raised a
        // notice.
        QObject::connect(&flow, &ChatVoiceNoteFlow::notice, [this](const QString &text) { notices.append(text); });
        QObject::connect(&uploads, &ChatUploadQueue::notice, [this](const QString &text) { notices.append(text); });
    }

    // The hooks capture the rig by pointer, so the rig must stay where it is for as long as the
    // flow lives. None of them waits for anything.
    ChatVoiceNoteFlow::Hooks hooks()
    {
        ChatVoiceNoteFlow::Hooks h;
        h.group = [this] { return std::optional<MurvexGroup>(group); };
        h.replyTarget = [this] { return reply; };
        h.clearReply = [this] { reply.reset(); };
        // A QCoro task starts at once and this body has no co_await, so the record is in the list
        // by the time the call returns. The co_return is what makes the lambda a coroutine.
        h.submit = [this](QList<MurvexAttachment> attachments, std::optional<MurvexMessage> r) -> QCoro::Task<> {
            submitted.append(Submitted{std::move(attachments), std::move(r)});
            co_return;
        };
        h.queueFailedVoice = [this](int duration, QString localId, QString path,
                                    std::optional<MurvexMessage> r) -> QCoro::Task<> {
            failed.append(FailedVoice{duration, std::move(localId), std::move(path), std::move(r)});
            co_return;
        };
        return h;
    }

    // The start is awaited before the clock moves, so the whole length counts towards the
    // recording. Time passes only through this advance, without real waiting.
    void record(std::chrono::milliseconds length)
    {
        await(flow.startVoice());
        QVERIFY(flow.isRecording());
        clock.advance(length);
    }

    // Members are built in this order whatever the initializer list says, and destroyed in
    // reverse. The clock comes before the app and the recorder that use it, and the flow comes
    // after the recorder, the queue and the lists its hooks write to, so it is gone before they
    // are.
    FakePlatformServices platform;
    ManualClock clock;
    ChatTestApp t;
    QTemporaryDir folder;
    FakeAudioRig audio;
    VoiceRecorderService recorder;
    ChatUploadQueue uploads;
    MurvexGroup group;
    std::optional<MurvexMessage> reply;
    QList<Submitted> submitted;
    QList<FailedVoice> failed;
    QStringList notices;
    ChatVoiceNoteFlow flow;
    QString me;
};

} // namespace

// Each test drives the flow from start to finish or cancel and reads the outcome from the fakes. A
// finished note passes from the recorder to a saved copy and the upload queue, and ends in either
// submitted or failed. The QTRY checks keep the event loop running until that happens, because the
// end of finishVoice is not taken as the end of sending. Most tests build a new VoiceRig, so
// files, counters and notices start empty.
class TestChatVoiceNotes : public QObject {
    Q_OBJECT

private slots:
    // Part seconds are cut off, not rounded: 2900 ms count as 2, both on the running clock and in
    // the attachment.
    void recordingIsSentWithWholeSecondsAndSavedCopy()
    {
        VoiceRig r;
        r.reply = replyTarget();
        r.record(2900ms);
        QCOMPARE(r.flow.seconds(), 2);
        // The file is named by the moment recording began, 10:00:00, although the clock already
        // stands 2.9 s later.
        QCOMPARE(QFileInfo(r.audio.paths.first()).fileName(),
                 QStringLiteral("voice-%1.m4a").arg(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch()));

        await(r.flow.finishVoice());
        QTRY_COMPARE(r.submitted.size(), 1);
        QVERIFY(!r.flow.isRecording());
        QCOMPARE(r.flow.seconds(), 0);
        const MurvexAttachment a = r.submitted.first().attachments.value(0);
        QCOMPARE(a.kind, QStringLiteral("audio"));
        QCOMPARE(a.name, QStringLiteral("voice.m4a"));
        QCOMPARE(a.mimeType, QStringLiteral("audio/mp4"));
        QCOMPARE(a.durationSec, std::optional<int>(2));
        QVERIFY(!a.storageKey.isEmpty());
        // The stored bytes are looked up by the attachment's key, which ties the message to the
        // content that was really uploaded.
        QCOMPARE(r.t.chat.stored().value(a.storageKey), r.audio.fileBytes);
        // The copy in the chat's voice folder stays until the note has gone.
        QVERIFY(a.localPath && QFile::exists(*a.localPath));
        QCOMPARE(r.submitted.first().reply->id, QStringLiteral("g1-m0001"));
        QVERIFY(!r.reply);
        // Every stop releases the recorder: the next recording gets a fresh one.
        QCOMPARE(r.audio.disposes, 1);
        QVERIFY(r.uploads.isEmpty());
    }

    // 900 ms are zero whole seconds. The flow turns the request down before it touches the
    // recorder, so stops remains 0 and the same recording runs on for another try.
    void finishWithinTheFirstSecondKeepsRecording()
    {
        VoiceRig r;
        r.record(900ms);
        await(r.flow.finishVoice());
        QCOMPARE(r.notices, QStringList{QStringLiteral("Hold a little longer to send a voice note.")});
        QVERIFY(r.flow.isRecording());
        QCOMPARE(r.audio.stops, 0);
    }

    // No finishVoice is called here. At 2699 s (44:59) nothing has been sent, and the next second
    // reaches 2700 and makes the flow finish by itself, on the same path as a press.
    void clockFinishesTheRecordingAt45Minutes()
    {
        VoiceRig r;
        r.record(2699s);
        QCOMPARE(r.flow.seconds(), 2699);
        QVERIFY(r.submitted.isEmpty());
        r.clock.advance(1s);
        QTRY_COMPARE(r.submitted.size(), 1);
        QCOMPARE(r.submitted.first().attachments.first().durationSec, std::optional<int>(2700));
        QVERIFY(!r.flow.isRecording());
    }

    // The access value travels as an int and is cast back in the test. Only the granted row gets
    // as far as a recording, and noSamples matters for that row alone.
    void microphoneRefusedOrNotStarted_data()
    {
        QTest::addColumn<int>("access");
        QTest::addColumn<bool>("noSamples");
        QTest::addColumn<bool>("recordingAfter");
        QTest::addColumn<QString>("notice");
        QTest::newRow("permission refused") << int(MicrophoneAccess::refused) << false << false
                                            << QStringLiteral("Allow microphone access to record a voice note.");
        QTest::newRow("no microphone at all") << int(MicrophoneAccess::noDevice) << false << false
                                              << QStringLiteral("No microphone was found. Connect one to record a voice note.");
        QTest::newRow("no samples yet: restarted")
            << int(MicrophoneAccess::granted) << true << true
            << QStringLiteral("The microphone is still starting. Keep recording, then send again.");
    }
    void microphoneRefusedOrNotStarted()
    {
        QFETCH(int, access);
        QFETCH(bool, noSamples);
        QFETCH(bool, recordingAfter);
        QFETCH(QString, notice);
        VoiceRig r;
        r.audio.access = MicrophoneAccess(access);
        await(r.flow.startVoice());
        if (MicrophoneAccess(access) == MicrophoneAccess::granted) {
            // 1500 ms pass the one-second minimum, so the notice can only come from the missing
            // samples. The flag is set after the start, since it has to hold when the note is
            // finished.
            r.clock.advance(1500ms);
            r.audio.noSamples = noSamples;
            await(r.flow.finishVoice());
            // Restarted from 0 with a new recording file.
            QCOMPARE(r.flow.seconds(), 0);
            QCOMPARE(r.audio.starts, 2);
        }
        QCOMPARE(r.notices.value(0), notice);
        QCOMPARE(r.flow.isRecording(), recordingAfter);
        QVERIFY(r.submitted.isEmpty());
    }

    // The path is read while the recording runs, so the deletion can be checked afterwards.
    // Cancelling stays on this computer: no upload address is asked for, and the reply is kept for
    // the next message.
    void cancellingDeletesTheFileAndKeepsTheReply()
    {
        VoiceRig r;
        r.reply = replyTarget();
        r.record(3s);
        const QString path = r.audio.paths.first();
        QVERIFY(QFile::exists(path));
        await(r.flow.cancelVoice());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!r.flow.isRecording());
        QCOMPARE(r.flow.seconds(), 0);
        QVERIFY(r.submitted.isEmpty());
        QVERIFY(r.reply);
        QCOMPARE(r.t.chat.uploads.presignCalls, 0);
    }

    void twoQuickPressesStartOneRecording()
    {
        VoiceRig r;
        // Both tasks exist before either is awaited, so the second press arrives while the first
        // start may still be under way. Awaiting them one by one would test something else.
        auto first = r.flow.startVoice();
        auto second = r.flow.startVoice();
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(r.audio.starts, 1);
        QVERIFY(r.flow.isRecording());
    }

    void operationsQueuedPastTheServiceDoNothing()
    {
        // A page that closes while recording queues the recorder's release; the service may go
        // first (the end of the run), and the release must then find nothing to do.
        ManualClock clock;
        QTemporaryDir folder;
        FakeAudioRig audio;
        // Held by pointer so that the service can be destroyed while its tasks are still pending.
        // The clock, folder and fake outlive it.
        auto service = std::make_unique<VoiceRecorderService>(audio.factory(), clock, folder.path());
        await(service->startVoiceNote());
        QCOMPARE(audio.starts, 1);
        // The three tasks are left unawaited until the service is gone. They must then complete
        // without touching it: stop yields no recording, and the fake's stops stays 0.
        QCoro::Task<> cancel = service->cancelVoiceNote();
        QCoro::Task<> dispose = service->disposeVoiceNote();
        QCoro::Task<std::optional<CapturedVoice>> stop = service->stopVoiceNote();
        service.reset();
        await(std::move(cancel));
        await(std::move(dispose));
        QVERIFY(!await(std::move(stop)).has_value());
        QCOMPARE(audio.stops, 0);
    }

    // The first recorder is reported gone when it is started, so the service makes a second one
    // within the same start. The user sees only a running recording and no error.
    void recorderGoneIsReplacedOnStart()
    {
        VoiceRig r;
        r.audio.goneOnce = true;
        await(r.flow.startVoice());
        QVERIFY(r.flow.isRecording());
        QCOMPARE(r.audio.created, 2);
    }

    void levelsAreSmoothedCappedAndResetPerRecording()
    {
        VoiceRig r;
        await(r.flow.startVoice());
        QVERIFY(r.recorder.voiceRecordingLevels().isEmpty());
        r.audio.emitLevel(-6);
        // 0.18 × 0.35 + voiceLevelFromDb(-6) × 0.65
        QVERIFY(qAbs(r.recorder.voiceRecordingLevels().first() - (0.18 * 0.35 + voiceLevelFromDb(-6) * 0.65)) < 1e-9);
        // With the first report this makes 451 levels, of which 400 are kept, the same number as
        // the most bars the wave draws.
        for (int i = 0; i < 450; ++i) {
            r.audio.emitLevel(-20);
        }
        QCOMPARE(r.recorder.voiceRecordingLevels().size(), 400);
        await(r.flow.cancelVoice());
        // A report after the end is ignored; the next recording starts empty.
        r.audio.emitLevel(-3);
        QCOMPARE(r.recorder.voiceRecordingLevels().size(), 400);
        // Cancelling leaves the old levels in place, as the size above shows. It is the next start
        // that clears them, before any new report.
        await(r.flow.startVoice());
        QVERIFY(r.recorder.voiceRecordingLevels().isEmpty());
    }

    // A note that cannot go is never dropped: its copy is saved and it becomes a failed message
    // with its reply, which the user can send again or discard.
    void noteThatCannotGoBecomesAFailedMessage_data()
    {
        // The why column selects the obstacle set up in the test. An empty notice means that none
        // is looked for, not that none may appear.
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no bot or organization") << QStringLiteral("no-bot") << QString();
        QTest::newRow("eight uploads pending") << QStringLiteral("full") << QStringLiteral("You can attach up to 8 files.");
        QTest::newRow("network down") << QStringLiteral("offline") << QString();
    }
    void noteThatCannotGoBecomesAFailedMessage()
    {
        QFETCH(QString, why);
        QFETCH(QString, notice);
        VoiceRig r;
        r.reply = replyTarget();
        // Only the bot is taken away and the organization stays: one missing id is enough to keep
        // the note from going.
        if (why == QLatin1String("no-bot")) {
            r.group.botId.reset();
        } else if (why == QLatin1String("full")) {
            // Eight slow uploads hold every place.
            r.t.chat.uploads.delay = 60s;
            QList<ChatSourceFile> files;
            for (int i = 0; i < 8; ++i) {
                files.append(ChatSourceFile{QStringLiteral("n%1.txt").arg(i), 4, QByteArray("text"), std::nullopt});
            }
            // The upload is not awaited. The files count as pending at once and the delay keeps
            // them there, so the note comes ninth.
            r.uploads.upload(QStringLiteral("bot-tutor"), files, QStringLiteral("org-halvora"));
            QCOMPARE(r.uploads.pending().size(), 8);
        } else {
            // The drop holds for each presign request, so trying again within the upload cannot
            // rescue the note.
            r.t.app.service.server().scriptForever("POST", QStringLiteral("/api/chat/attachments/presign"), FakeResponse::drop());
        }
        r.record(4s);
        await(r.flow.finishVoice());
        QTRY_COMPARE(r.failed.size(), 1);
        QVERIFY(r.submitted.isEmpty());
        const FailedVoice f = r.failed.first();
        QCOMPARE(f.durationSec, 4);
        QVERIFY(f.localId.startsWith(QLatin1String("local-")));
        QVERIFY(QFile::exists(f.path));
        // The root is checked first because any path starts with an empty string, which would make
        // the next check pass without proving where the copy lies.
        QCOMPARE(r.t.c().read(chatLocalStoreProvider)->voiceRoot().isEmpty(), false);
        QVERIFY(f.path.startsWith(r.t.c().read(chatLocalStoreProvider)->voiceRoot()));
        QCOMPARE(f.reply->id, QStringLiteral("g1-m0001"));
        // The failed message now owns the reply, so the composer's is cleared just as after a
        // successful send. Otherwise the next message would carry it too.
        QVERIFY(!r.reply);
        if (!notice.isEmpty()) {
            QVERIFY(r.notices.contains(notice));
        }
    }
};

QTEST_MAIN(TestChatVoiceNotes)
#include "tst_chat_voice_notes.moc"
