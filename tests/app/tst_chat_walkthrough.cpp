// A walk through the course chat on the demo data, in the app itself: the demo student opens
// their course, sees the outline's chat badge, passes day chips in the chat, plays a voice note at
// 1.5×, zooms a photo, seeks the video, opens the PDF (the shell script opens its folder
// instead), searches and jumps to a hit, reacts, replies and picks an emoji, and after leaving finds the
// badge gone (until staff answer, whose message then sits under the unread divider); then the demo administrator edits and sends the Tutor's draft, which the student
// then reads as a message of the Tutor. Media play through fake players; the launcher is a fake.

#include "app/vardek_app.h"
#include "core/device/device_providers.h"
#include "core/widgets/buttons/app_button.h"
#include "core/network/network_providers.h"
#include "core/router/router.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "features/course_content/presentation/screens/course_outline_screen.h"
#include "features/enrollments/presentation/enrollment_card_delegate.h"
#include "features/enrollments/presentation/enrollment_card_rules.h"
#include "features/enrollments/presentation/my_courses_screen.h"
#include "features/murvex/application/chat_upload_queue.h"
#include "features/murvex/application/chat_voice_note_flow.h"
#include "features/murvex/presentation/chat/media/chat_attachment_views.h"
#include "features/murvex/presentation/chat/pending_attachment_strip.h"
#include "features/shell/application/shell_tab_providers.h"
#include "features/murvex/application/chat_composer_providers.h"
#include "features/murvex/application/chat_video_viewer_state.h"
#include "features/murvex/application/chat_voice_playback.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/presentation/chat/chat_draft_card.h"
#include "features/murvex/presentation/chat/chat_emoji_panel.h"
#include "features/murvex/presentation/chat/chat_search_dialog.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/course_chat_action.h"
#include "features/murvex/presentation/chat/course_chat_composer.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "features/murvex/presentation/chat/media/chat_media_library.h"
#include "features/murvex/presentation/chat/media/chat_media_viewers.h"
#include "support/demo_client.h"
#include "support/await.h"
#include "support/demo_chat.h"
#include "support/demo_data.h"
#include "support/fake_chat_service.h"
#include "support/fake_device_info_source.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_media_player.h"
#include "support/fake_platform_services.h"
#include "support/fake_provider_service.h"
#include "support/memory_keychain.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace std::chrono_literals;

namespace {

// The course and its chat group, which must both exist in the demo data. The request paths, the
// routes and the provider keys below are built from these two, so they have to be changed
// together.
const QString kCourse = QStringLiteral("course-002");
const QString kGroup = QStringLiteral("group-course-002");
// Upper limit in milliseconds for one wait. The waits end as soon as their condition holds, so a
// high value costs time only when a test fails.
constexpr int kWait = 15000;

// Returns a copy of the first demo account whose administrator flag matches, or an empty user if
// there is none. The password comes along, which signIn needs.
test::FakeUser account(bool administrator)
{
    for (const demo::DemoAccount &a : demo::demoAccounts()) {
        if (a.user.isAdministrator() == administrator) {
            return a.user;
        }
    }
    return {};
}

// One run of the app over the demo service, with its own keychain, data folder and players.
struct AppRun {
    // The overrides must be in the container before the app is created from it, because the app
    // reads its services there. The service and the players are only borrowed: they outlive the
    // run, so what one run sends is still on the service when the next run starts.
    AppRun(test::FakeProviderService &service, const QString &appData, test::FakePlayers &players,
           const std::function<void(state::Container &)> &overrides = {})
    {
        if (overrides) {
            overrides(container);
        }
        // The keychain is new for each run, so no session is carried over even if the data folder
        // is reused. signIn depends on that, since it first waits for the login page.
        test::overrideDemoClient(container, service, std::make_shared<test::MemoryKeychainBackend>(), appData);
        // Both tests call listen() before they create a run, so the address is read from a service
        // that is already up.
        container.overrideWithValue(murvexBaseUrlProvider, service.origin());
        container.overrideWithValue(chatMediaPlayersProvider, players.factory());
        view = std::make_unique<app::VardekApp>(container);
        view->resize(1280, 800);
        view->show();
    }
    ~AppRun()
    {
        // The app goes first, while the container it refers to is still alive. The short turn of
        // the event loop then lets work that is already queued finish before the container goes
        // too.
        view.reset();
        test::processEventsFor(50ms);
    }
    // Calls the auth controller directly instead of filling in the form. It waits for "/login"
    // first, because the app has to settle its session at start, and for "/home" afterwards. A
    // timeout gives false, so callers wrap the call in QVERIFY.
    bool signIn(const test::FakeUser &user)
    {
        if (!QTest::qWaitFor([this] { return location() == QLatin1String("/login"); }, kWait)) {
            return false;
        }
        test::await(state::notifierOf(container, auth::authControllerProvider).login(user.email, user.password));
        return QTest::qWaitFor([this] { return location() == QLatin1String("/home"); }, kWait);
    }
    QString location() const { return view->router().currentLocation().path; }
    // Pages lower in the navigation stack can still exist as hidden widgets, so the first child of
    // the type isn't enough; it also has to be visible.
    template <typename T>
    T *visible() const
    {
        for (T *candidate : view->findChildren<T *>()) {
            if (candidate->isVisible()) {
                return candidate;
            }
        }
        return nullptr;
    }
    // Null while no chat screen is showing, and also while the screen is there without its thread.
    // Callers wait for a value before they use it, and ask again after the chat has been reopened.
    CourseChatThread *thread() const
    {
        auto *screen = visible<CourseChatScreen>();
        return screen ? screen->thread() : nullptr;
    }
    // Goes straight to the chat by its route, for runs where the way there isn't the subject. It
    // needs a signed-in user and returns true only when the thread exists and its first messages
    // have arrived.
    bool openChat()
    {
        view->router().push(QStringLiteral("/courses/") + kCourse + QStringLiteral("/chat"));
        return QTest::qWaitFor(
            [this] {
                const auto value = container.read(courseChatControllerProvider(kGroup));
                return thread() && value.valueOrNull() && !value.valueOrNull()->messages.isEmpty();
            },
            kWait);
    }
    // Declared before the view so that it is destroyed after it; the app keeps using the container
    // until it is gone.
    state::Container container;
    std::unique_ptr<app::VardekApp> view;
};

// The newest loaded message that satisfies `test`.
const MurvexMessage *newest(CourseChatThread *thread, const std::function<bool(const MurvexMessage &)> &test)
{
    // Entries run from oldest to newest, so the search starts at the end and skips those that
    // aren't messages, such as day chips. The result points into the model's own list and is good
    // only until that changes, which is why the tests copy the id before they act on a message.
    const auto &entries = thread->transcript()->transcriptModel()->entries();
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (entries.at(i).isMessage() && test(entries.at(i).message)) {
            return &entries.at(i).message;
        }
    }
    return nullptr;
}

// Returns the position of the first matching attachment, or -1. The same position is what
// attachmentActivated takes to say which attachment was meant.
int indexOf(const MurvexMessage &m, const std::function<bool(const MurvexAttachment &)> &test)
{
    for (int i = 0; i < m.attachments.size(); ++i) {
        if (test(m.attachments.at(i))) {
            return i;
        }
    }
    return -1;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // The QFile closes when the function returns, so the bytes are on disk before the picker hands
    // out the path. The file lasts as long as the temporary folder.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    return path;
}

// A photo of the student's notes, as a camera would save it.
QByteArray notesPhoto()
{
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(QColor(0xf4efe2));
    QPainter p(&image);
    p.setPen(QPen(QColor(0x2f5d8a), 6));
    for (int y = 120; y < 860; y += 70) {
        p.drawLine(80, y, 1100, y);
    }
    // The painter has to let go of the image before it is saved; until then drawing on it isn't
    // finished.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The dialog frame on screen with this title, if any.
AppDialogFrame *dialogTitled(const QString &title)
{
    // A dialog may be a window of its own, so all top-level windows are searched and not just the
    // app's view. The title is compared as the label's styled text, which has to match exactly.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (AppDialogFrame *frame : top->findChildren<AppDialogFrame *>()) {
            if (frame->isVisible() && styledTextOf(frame->titleLabel()) == title) {
                return frame;
            }
        }
    }
    return nullptr;
}

// Finds the button by its exact text, visible or not, and returns null if there is none. The
// delete dialog check uses the null to show that a choice isn't offered at all, not even hidden.
AppButton *buttonNamed(QWidget *root, const QString &text)
{
    for (AppButton *button : root->findChildren<AppButton *>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

// Drives the real app against fake services in the same process. Nearly every step follows one
// pattern: act on a widget or emit its signal, then wait until the request has reached the service
// or the transcript shows the result, because both happen later in the event loop. Each test has
// its own service, players and folders, so neither depends on the other; within a test the steps
// build on each other and keep their order.
class TestChatWalkthrough : public QObject {
    Q_OBJECT
private slots:
    void fromMyLearningThroughTheStudentsOwnMessages()
    {
        // The demo student reaches the chat from My learning, mentions staff (who type, then
        // answer), edits that message, deletes a classmate's message for themselves, sends a photo
        // and a PDF that show their upload progress, and records, sends and plays a voice note.
        test::FakePlatformServices platform;
        // Demo accounts, courses and chat are put in before the service starts listening, so the
        // app's first request already finds them.
        test::FakeProviderService service;
        demo::installDemoData(service);
        test::FakeChatService chat(service);
        demo::installDemoChat(service, chat);
        QVERIFY(service.listen());
        QTemporaryDir home;
        // Holds the files to be uploaded, apart from the folder that the app uses for its own
        // data.
        QTemporaryDir files;
        test::FakePlayers players;
        test::FakeAudioRig microphone;
        // The recorder is replaced through the container, before the app exists. The lambda holds
        // the rig by reference, so the rig is declared before the run and outlives it.
        AppRun run(service, home.filePath(QStringLiteral("student")), players, [&microphone](state::Container &c) {
            c.overrideWithValue(audioRecorderFactoryProvider, microphone.factory());
        });
        QVERIFY(run.signIn(account(false)));

        // My learning lists the enrolments; the course's card has a chat button.
        state::setState(run.container, shell::studentShellTabProvider, shell::StudentTab::learning);
        enrollments::MyCoursesScreen *learning = nullptr;
        int row = -1;
        // The list fills after the page appears, so each try looks for both the page and the card.
        // The card is found by its course id, which keeps the test independent of the order of the
        // enrolments.
        QVERIFY(QTest::qWaitFor(
            [&] {
                learning = run.visible<enrollments::MyCoursesScreen>();
                if (!learning) {
                    return false;
                }
                for (int i = 0; i < learning->model().rowCount(); ++i) {
                    if (learning->model().item(i).courseId == kCourse) {
                        row = i;
                    }
                }
                return row >= 0;
            },
            kWait));
        // The card is painted by a delegate, so there is no button widget to click. The delegate's
        // own layout function gives the button's rectangle for this row, and the click goes to
        // that spot in the viewport. A card without a chat button would give an invalid rectangle
        // and stop the test at the next check.
        const QRect chatButton =
            enrollments::layOutEnrollmentCard(enrollments::enrollmentCardContent(learning->model().item(row)),
                                              learning->list()->itemRect(row))
                .chat;
        QVERIFY(chatButton.isValid());
        QTest::mouseClick(learning->list()->listView()->viewport(), Qt::LeftButton, {}, chatButton.center());
        QTRY_COMPARE_WITH_TIMEOUT(run.location(), QStringLiteral("/courses/") + kCourse + QStringLiteral("/chat"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(run.thread() && run.thread()->transcript()->transcriptModel()->rowCount() > 40, kWait);
        CourseChatThread *thread = run.thread();
        ChatTranscriptList *transcript = thread->transcript();
        CourseChatComposer *composer = thread->composer();
        // The typing line and the answer checked below come from the other side unasked, so the
        // chat has to report itself live before the student writes.
        QTRY_VERIFY_WITH_TIMEOUT(run.container.read(courseChatControllerProvider(kGroup)).valueOrNull()->live, kWait);
        // The POST counts on this path add up over the test: 1 after the mention, 2 after the
        // files, 3 after the voice note. A message added in between shifts all later counts.
        const QString messages = QStringLiteral("/api/groups/") + kGroup + QStringLiteral("/messages");

        // A mention of the staff member from the menu; they type, then answer.
        composer->field()->setFocus();
        QTest::keyClicks(composer->field(), QStringLiteral("@Mar"));
        QTRY_VERIFY_WITH_TIMEOUT(composer->mentionMenu()->isVisible() && composer->mentionMenu()->count() > 0, kWait);
        QCOMPARE(composer->mentionMenu()->rows().first().title, QStringLiteral("Dr Maren Vale"));
        // With the menu open, Return picks the first row and doesn't send. The next Return, with
        // the menu closed, sends the message; the count of exactly 1 below would show it if the
        // first one had sent too.
        QTest::keyClick(composer->field(), Qt::Key_Return);
        QVERIFY(!composer->mentionMenu()->isVisible());
        QTest::keyClicks(composer->field(), QStringLiteral("could we go over question 3?"));
        QTest::keyClick(composer->field(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(service.server().count("POST", messages), 1, kWait);
        const QString sent = service.server().last("POST", messages)->jsonObject()[u"content"].toString();
        // On the wire a mention is a link with the name in brackets and a "vardek:" target. Only
        // the beginning is compared, because the rest of the target depends on the member.
        QVERIFY2(sent.startsWith(QStringLiteral("@[Dr Maren Vale](vardek:")), qPrintable(sent));
        // The leading space wasn't typed: the keys began with "could". It was added after the name
        // when the menu row was chosen, so that the text doesn't run into the mention.
        QVERIFY(sent.endsWith(QStringLiteral(" could we go over question 3?")));
        QTRY_VERIFY_WITH_TIMEOUT(thread->header()->subtitle() == QStringLiteral("Dr Maren Vale is typing…"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(newest(thread, [](const MurvexMessage &m) {
                                     return m.senderName == QLatin1String("Dr Maren Vale") && m.content.contains(QLatin1String("good point"));
                                 }),
                                 kWait);

        // The message is edited: the strip reads "Editing", Enter hands the new text over.
        const MurvexMessage *mine = newest(thread, [&](const MurvexMessage &m) {
            // The student's own message may first be a local copy that the service doesn't know.
            // Only the stored one will do here, because its id goes into the path of the edit
            // request.
            return m.content == sent && !m.isLocal();
        });
        QVERIFY(mine);
        // Copied because the message pointer leads into the model, which the edit is about to
        // change.
        const QString mineId = mine->id;
        QVERIFY(thread->messageActions(mineId).contains(QStringLiteral("Edit")));
        thread->chooseMessageAction(mineId, QStringLiteral("edit"), -1);
        QCOMPARE(composer->editingId(), std::optional<QString>(mineId));
        QVERIFY(composer->quoteStrip()->isVisible());
        // Selecting everything makes the typed text replace what is in the field instead of being
        // added to it.
        composer->field()->selectAll();
        QTest::keyClicks(composer->field(), QStringLiteral("Could we go over questions 3 and 4?"));
        QTest::keyClick(composer->field(), Qt::Key_Return);
        const QString edited = QStringLiteral("/api/groups/") + kGroup + QStringLiteral("/messages/") + mineId;
        QTRY_COMPARE_WITH_TIMEOUT(service.server().count("PATCH", edited), 1, kWait);
        // The lambda is called inside the macro's argument, so every poll runs the search again
        // and no old pointer is kept. The request count above shows only that the edit was sent;
        // this shows that the transcript has taken over the new text and its edit time.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const MurvexMessage *m = newest(thread, [&](const MurvexMessage &x) { return x.id == mineId; });
                return m && m->content == QLatin1String("Could we go over questions 3 and 4?") && m->editedAt;
            }(),
            kWait);
        // The composer must leave editing by itself, or the next message would overwrite this one.
        QVERIFY(!composer->editingId());

        // A classmate's message goes for the student alone, through the delete dialog.
        const MurvexMessage *classmate = newest(thread, [](const MurvexMessage &m) {
            // Picks a plain text message that is still there, so that neither a deleted entry nor
            // attachments play a part in the deletion.
            return m.senderName == QLatin1String("Bo Lind") && !m.isDeleted() && m.attachments.isEmpty()
                   && !m.content.isEmpty();
        });
        QVERIFY(classmate);
        const QString classmateId = classmate->id;
        thread->chooseMessageAction(classmateId, QStringLiteral("delete"), -1);
        AppDialogFrame *dialog = nullptr;
        // The dialog opens later, so the assignment sits inside the condition: the poll that
        // succeeds also stores the pointer used below.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = dialogTitled(QStringLiteral("Delete message"))) != nullptr, kWait);
        // Someone else's message: only "Delete for me" besides "Cancel".
        QVERIFY(!buttonNamed(dialog, QStringLiteral("Delete for everyone")));
        buttonNamed(dialog, QStringLiteral("Delete for me"))->click();
        const QString hides = QStringLiteral("/chat/groups/") + kGroup + QStringLiteral("/messages/") + classmateId + QStringLiteral("/hides");
        // Hiding is a PUT under the message, not a deletion, so the message stays on the service
        // for the others. Paths under "/chat" are counted by the service itself, those under
        // "/api" by its server().
        QTRY_COMPARE_WITH_TIMEOUT(service.count("PUT", hides), 1, kWait);
        // The row has to vanish completely; an entry reading as deleted would still be found here.
        QTRY_VERIFY_WITH_TIMEOUT(transcript->transcriptModel()->rowOfMessage(classmateId) < 0, kWait);

        // A photo and a PDF from the attach menu, uploaded with progress, then sent together.
        QList<double> progress;
        // Progress between start and end is short-lived and could be missed by polling. Each
        // change is therefore recorded as it happens and the list is checked once the uploads are
        // done.
        connect(composer->uploads(), &ChatUploadQueue::changed, this, [&] {
            for (const auto &upload : composer->uploads()->pending()) {
                progress.append(upload->progress);
            }
        });
        platform.filePicker->answerFiles({writeFile(files, QStringLiteral("notes.jpg"), notesPhoto())});
        // The body is 3 × 1024 × 1024 = 3,145,728 bytes after a 9-byte header, which leaves room
        // for progress to be reported between start and end. The answers are used in order: the
        // photo for the first pick, this file for the second.
        platform.filePicker->answerFiles({writeFile(files, QStringLiteral("Week 3 summary.pdf"),
                                                    QByteArray("%PDF-1.4\n") + QByteArray(3 * 1024 * 1024, 'p'))});
        // Must be set before the first pick. Without the delay the uploads could be finished
        // before the "Uploading" label is checked.
        chat.uploads.delay = 300ms;
        (void)composer->pick(true);
        // Waiting for the photo before the PDF is picked fixes their order. The checks on the sent
        // attachments expect the image at 0 and the PDF at 1.
        QTRY_COMPARE_WITH_TIMEOUT(composer->uploads()->pending().size(), 1, kWait);
        QVERIFY(composer->pendingStrip()->photoRow()->isVisible());
        (void)composer->pick(false);
        QTRY_COMPARE_WITH_TIMEOUT(composer->uploads()->pending().size(), 2, kWait);
        QVERIFY(composer->pendingStrip()->fileRow()->isVisible());
        // One button has several jobs, and its label shows which: "Uploading" while a file is
        // under way, "Send" when there is something ready, "Voice note" when the composer is
        // empty, and "Send voice note" during a recording.
        QCOMPARE(composer->sendSlotLabel(), QStringLiteral("Uploading"));
        QTRY_VERIFY_WITH_TIMEOUT(!composer->uploads()->anyUnfinished(), kWait);
        // At least one value strictly between 0 and 1 is required; a list of only zeros and ones
        // would mean that the strip jumped from empty to full.
        QVERIFY(std::any_of(progress.cbegin(), progress.cend(), [](double p) { return p > 0 && p < 1; }));
        QCOMPARE(composer->sendSlotLabel(), QStringLiteral("Send"));
        QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        // One more POST, not two: both files travel in the same message.
        QTRY_COMPARE_WITH_TIMEOUT(service.server().count("POST", messages), 2, kWait);
        const QJsonArray sentFiles = service.server().last("POST", messages)->jsonObject()[u"attachments"].toArray();
        QCOMPARE(sentFiles.size(), 2);
        QCOMPARE(sentFiles.at(0).toObject()[u"kind"].toString(), QStringLiteral("image"));
        QCOMPARE(sentFiles.at(1).toObject()[u"mimeType"].toString(), QStringLiteral("application/pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(newest(thread, [](const MurvexMessage &m) {
                                     return !m.isLocal() && m.attachments.size() == 2 && isChatImage(m.attachments.first());
                                 }),
                                 kWait);
        // Sent files must leave the queue, otherwise they would go out again with the next
        // message.
        QVERIFY(composer->uploads()->pending().isEmpty());

        // A voice note from the microphone: the bar counts the seconds, the send slot sends it.
        QCOMPARE(composer->sendSlotLabel(), QStringLiteral("Voice note"));
        // The composer is empty, so this click starts a recording. The same button, clicked again
        // below, ends and sends it.
        QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(composer->voice()->isRecording(), kWait);
        QVERIFY(composer->recordingBar()->isVisible());
        microphone.emitLevel(-12);
        // This takes about a second of real time. It also ensures that the note has some length
        // before it is sent.
        QTRY_COMPARE_WITH_TIMEOUT(composer->recordingBar()->clockText(), QStringLiteral("00:01"), kWait);
        QCOMPARE(composer->sendSlotLabel(), QStringLiteral("Send voice note"));
        QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(service.server().count("POST", messages), 3, kWait);
        const QJsonObject note = service.server().last("POST", messages)->jsonObject()[u"attachments"].toArray().first().toObject();
        QCOMPARE(note[u"kind"].toString(), QStringLiteral("audio"));
        QVERIFY(isRecordedVoiceName(note[u"name"].toString()));
        // Compares the stored bytes with the recorder's file, so it is the recording itself that
        // arrived and not just a message naming it.
        QCOMPARE(chat.stored().value(note[u"storageKey"].toString()), microphone.fileBytes);
        QTRY_VERIFY_WITH_TIMEOUT(!composer->voice()->isRecording() && composer->field()->isVisible(), kWait);

        // The note plays from the transcript, then at 1.5×.
        const MurvexMessage *voice = nullptr;
        // The demo chat has voice notes of its own, so the new one is recognised by its storage
        // key and not merely as the newest.
        QTRY_VERIFY_WITH_TIMEOUT((voice = newest(thread, [&](const MurvexMessage &m) {
                                      return !m.isLocal() && isVoiceOnlyMessage(m)
                                             && m.attachments.first().storageKey == note[u"storageKey"].toString();
                                  })) != nullptr,
                                 kWait);
        const QString voiceId = voice->id;
        const MurvexAttachment recorded = voice->attachments.first();
        // Attachments are painted inside the transcript and have no widgets to click. The signal
        // takes the place of the click: message id, attachment position, then the part that was
        // hit.
        emit transcript->attachmentActivated(voiceId, 0, int(ChatAttachments::Part::playButton), 0);
        ChatVoicePlayback *playback = nullptr;
        // The playback may not exist at the first poll, so it is tested for null before it is
        // asked whether it plays.
        QTRY_VERIFY_WITH_TIMEOUT((playback = transcript->paintContext().media->voice(recorded, false)) && playback->playing(), kWait);
        emit transcript->attachmentActivated(voiceId, 0, int(ChatAttachments::Part::speed), 0);
        QCOMPARE(playback->rate(), 1.5);
        // The playback's own value could be right while the sound still runs at normal speed, so
        // the player beneath it is checked as well.
        QCOMPARE(players.last()->rate(), 1.5);
    }

    // Three runs of the app over one service: the student, the administrator, then the student
    // again. Each run sits in its own block and is gone before the next begins, so two apps aren't
    // open at once. What passes between them is the service's stored chat and the draft's id.
    void theDemoChatFromBadgeToTheApprovedDraft()
    {
        test::FakePlatformServices platform;
        test::FakeProviderService service;
        demo::installDemoData(service);
        test::FakeChatService chat(service);
        demo::installDemoChat(service, chat);
        QVERIFY(service.listen());
        QTemporaryDir home;
        test::FakePlayers players;
        {
            AppRun run(service, home.filePath(QStringLiteral("student")), players);
            QVERIFY(run.signIn(account(false)));

            // The outline offers the chat with a badge: new messages, nothing read yet.
            run.view->router().push(QStringLiteral("/courses/") + kCourse);
            CourseChatAction *button = nullptr;
            // The badge needs the unread state, which arrives after the outline itself. The button
            // found here is used again after the chat has been left.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    auto *outline = run.visible<course_content::CourseOutlineScreen>();
                    button = outline ? outline->chatButton() : nullptr;
                    return button && button->isVisible() && button->badge().shown;
                },
                kWait));
            QVERIFY(button->accessibleName().startsWith(QStringLiteral("Open course chat")));
            button->click();
            QTRY_COMPARE_WITH_TIMEOUT(run.location(), QStringLiteral("/courses/") + kCourse + QStringLiteral("/chat"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(run.visible<CourseChatScreen>(), kWait);
            // A missing thread would otherwise fail with nothing to go on. The screen's labels are
            // logged first, since they show what it displays instead, such as an error text.
            if (!QTest::qWaitFor([&] { return run.thread() != nullptr; }, kWait)) {
                for (QLabel *label : run.visible<CourseChatScreen>()->findChildren<QLabel *>()) {
                    qWarning() << "label" << label->text() << label->isVisible();
                }
                QFAIL("no thread");
            }
            QVERIFY(QTest::qWaitFor([&] { return !run.container.read(courseChatControllerProvider(kGroup)).valueOrNull()
                                                     || run.thread()->transcript()->transcriptModel()->rowCount() > 40; },
                                    kWait));
            CourseChatThread *thread = run.thread();
            ChatTranscriptList *transcript = thread->transcript();
            QTRY_VERIFY_WITH_TIMEOUT(transcript->transcriptModel()->rowCount() > 40, kWait);
            // Counts the day chips. At least two are needed, so that scrolling back really crosses
            // from one day into another.
            int days = 0;
            for (const ChatEntry &e : transcript->transcriptModel()->entries()) {
                days += e.kind == ChatEntry::Kind::day ? 1 : 0;
            }
            QVERIFY(days >= 2);
            // Scrolling back through the day chips loads earlier pages.
            const int loaded = transcript->transcriptModel()->rowCount();
            // The offset grows towards older messages, so the largest one is the top of the loaded
            // history. Reaching it must fetch another page, seen as a row count above the earlier
            // one.
            transcript->setOffset(transcript->maxExtent());
            QTRY_VERIFY_WITH_TIMEOUT(transcript->transcriptModel()->rowCount() > loaded, kWait);
            QVERIFY(thread->stickyDayLabel().has_value() || thread->earlierPillShown());
            // Returns to the newest messages, so that the following steps start from the place
            // where a reader normally is.
            thread->jumpToLatest();

            // A voice note plays, then at 1.5×.
            const MurvexMessage *voiceMessage = newest(thread, [](const MurvexMessage &m) { return isVoiceOnlyMessage(m); });
            QVERIFY(voiceMessage);
            const MurvexAttachment note = voiceMessage->attachments.first();
            const QString voiceId = voiceMessage->id;
            // The numbers 1 and, below, 3 fill the argument for which the other test passes
            // ChatAttachments::Part values. The effects checked are the same: the note plays, then
            // runs at 1.5×.
            emit transcript->attachmentActivated(voiceId, 0, 1, 0);
            ChatVoicePlayback *playback = transcript->paintContext().media->voice(note, false);
            QVERIFY(playback);
            QTRY_VERIFY_WITH_TIMEOUT(playback->playing(), kWait);
            // Kept in a variable because players.last() will mean the video's player once the
            // viewer has been opened.
            test::FakeMediaPlayer *voicePlayer = players.last();
            emit transcript->attachmentActivated(voiceId, 0, 3, 0);
            QCOMPARE(playback->rate(), 1.5);
            QCOMPARE(voicePlayer->rate(), 1.5);

            // The big photo opens full screen and zooms in on a double click.
            const MurvexMessage *photoMessage = newest(thread, [](const MurvexMessage &m) {
                return indexOf(m, [](const MurvexAttachment &a) { return a.storageKey.endsWith(QLatin1String("lake-6000.jpg")); }) >= 0;
            });
            QVERIFY(photoMessage);
            const QString photoId = photoMessage->id;
            const MurvexAttachment photo = photoMessage->attachments.first();
            // The full-screen view is opened only after the photo has loaded in the transcript.
            // The next check shows that its bytes are cached as well, so the viewer can start from
            // them.
            QTRY_VERIFY_WITH_TIMEOUT(transcript->paintContext().media->photo(photo.storageKey).status
                                         == ChatMediaLibrary::PhotoStatus::ready,
                                     kWait);
            QVERIFY(transcript->paintContext().media->cachedChatBytes(photo.storageKey).isReady());
            emit transcript->attachmentActivated(photoId, 0, 0, 0);
            ChatPhotoZoom *zoom = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((zoom = run.view->window()->findChild<ChatPhotoZoom *>()) != nullptr, kWait);
            zoom->onDoubleTap(zoom->pictureRect().center());
            QTRY_VERIFY(chatZoomIsZoomed(zoom->transformation()));
            // Escape goes to the widget that has the focus, as a real key press would, and to the
            // zoom view itself if none has it, because a key can't be sent to a null widget.
            QTest::keyClick(zoom->window()->focusWidget() ? zoom->window()->focusWidget() : zoom, Qt::Key_Escape);
            QTRY_VERIFY(!run.view->window()->findChild<ChatPhotoZoom *>());

            // The video plays in its viewer (the note pauses) and seeks.
            const MurvexMessage *videoMessage = newest(thread, [](const MurvexMessage &m) {
                return indexOf(m, [](const MurvexAttachment &a) { return isChatVideo(a); }) >= 0;
            });
            QVERIFY(videoMessage);
            emit transcript->attachmentActivated(videoMessage->id, 0, 0, 0);
            ChatVideoViewer *viewer = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((viewer = run.view->window()->findChild<ChatVideoViewer *>()) != nullptr, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(viewer->state()->ready(), kWait);
            QVERIFY(!viewer->state()->failed());
            // The note was left playing on purpose. Opening the video has to pause it, so that two
            // sounds don't run at the same time.
            QTRY_VERIFY(!playback->playing());
            test::FakeMediaPlayer *videoPlayer = players.last();
            // The fake player has no real media and doesn't know its length, so the test reports
            // 30 seconds. The seek to 12,000 milliseconds then lies inside the video and reaches
            // the player as "seek 12000".
            videoPlayer->reportDuration(30s);
            viewer->state()->seekStarted();
            viewer->state()->seekEnded(12000);
            QVERIFY(videoPlayer->log.contains(QStringLiteral("seek 12000")));
            // Closing doesn't remove the viewer at once, so the next line waits until it can no
            // longer be found.
            viewer->window()->close();
            QTRY_VERIFY(!run.view->window()->findChild<ChatVideoViewer *>());

            // The PDF goes to the desktop's program; the shell script opens its folder instead.
            const MurvexMessage *filesMessage = newest(thread, [](const MurvexMessage &m) {
                // Looks for the message by its script; the PDF is in the same message. Both
                // positions are worked out before anything is opened, while the pointer is still
                // good.
                return indexOf(m, [](const MurvexAttachment &a) { return a.name.endsWith(QLatin1String(".sh")); }) >= 0;
            });
            QVERIFY(filesMessage);
            const QString filesId = filesMessage->id;
            const int pdf = indexOf(*filesMessage, [](const MurvexAttachment &a) { return a.name.endsWith(QLatin1String(".pdf")); });
            const int script = indexOf(*filesMessage, [](const MurvexAttachment &a) { return a.name.endsWith(QLatin1String(".sh")); });
            emit transcript->attachmentActivated(filesId, pdf, 4, 0);
            QTRY_COMPARE_WITH_TIMEOUT(platform.urlLauncher->opened.size(), 1, kWait);
            QVERIFY(platform.urlLauncher->opened.last().toLocalFile().endsWith(QLatin1String("Syllabus.pdf")));
            emit transcript->attachmentActivated(filesId, script, 4, 0);
            QTRY_COMPARE_WITH_TIMEOUT(platform.urlLauncher->opened.size(), 2, kWait);
            // The launcher was given a folder, so the script itself wasn't handed to the desktop,
            // where opening it could mean running it.
            QVERIFY(QFileInfo(platform.urlLauncher->opened.last().toLocalFile()).isDir());

            // Search, then the jump to the hit.
            (void)thread->openSearch();
            ChatSearchPanel *panel = nullptr;
            // The search opens in a window of its own, at some later point. Each poll goes through
            // all top-level windows, and the first panel found is kept for the steps below.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    for (QWidget *top : QApplication::topLevelWidgets()) {
                        if ((panel = top->findChild<ChatSearchPanel *>())) {
                            return true;
                        }
                    }
                    return false;
                }(),
                kWait);
            panel->field()->setText(QStringLiteral("open-book"));
            (void)panel->runSearch();
            QTRY_VERIFY_WITH_TIMEOUT(panel->results()->count() > 0, kWait);
            // Result rows carry their message id as user data. Passing it to the panel's chosen
            // signal does what picking the row would do.
            const QString hit = panel->results()->item(0)->data(Qt::UserRole).toString();
            emit panel->chosen(hit);
            // The highlight is waited for because the hit may lie in a part of the history that
            // must be loaded before the transcript can jump there.
            QTRY_COMPARE_WITH_TIMEOUT(transcript->paintContext().highlightedId, std::optional<QString>(hit), kWait);

            // A reply with an emoji picked from the panel.
            const MurvexMessage *question = newest(thread, [](const MurvexMessage &m) {
                return m.content.contains(QLatin1String("reflection essay"));
            });
            QVERIFY(question);
            const QString questionId = question->id;
            // A reaction from the message's menu reaches the service.
            thread->chooseMessageAction(questionId, QStringLiteral("react:👍"), -1);
            const QString reactionPath =
                QStringLiteral("/chat/groups/") + kGroup + QStringLiteral("/messages/") + questionId + QStringLiteral("/reactions");
            QTRY_COMPARE_WITH_TIMEOUT(service.count("PUT", reactionPath), 1, kWait);
            thread->chooseMessageAction(questionId, QStringLiteral("reply"), -1);
            CourseChatComposer *composer = thread->composer();
            // The reply holds on to its target until the message is sent; the id checked here has
            // to turn up as replyToMessageId in the request.
            QCOMPARE(composer->replyTarget()->id, questionId);
            QTest::keyClicks(composer->field(), QStringLiteral("Thanks "));
            composer->toggleEmoji();
            QTRY_VERIFY(composer->emojiAnchor()->showing());
            ChatEmojiPanel *emoji = composer->emojiAnchor()->panel();
            const QString picked = emoji->shownEmoji().first();
            // The panel's first emoji is used, whatever it is, so the test doesn't depend on the
            // order of the set. It must be inserted at the cursor, which stands after "Thanks ".
            emoji->grid()->picked(picked);
            QVERIFY(composer->field()->toPlainText().endsWith(picked));
            composer->collapseEmoji();
            QTest::keyClick(composer->field(), Qt::Key_Return);
            // Exactly one: this is the only message the student sends in this test, and the
            // reaction above went to a different path.
            QTRY_VERIFY_WITH_TIMEOUT(service.server().count("POST", QStringLiteral("/api/groups/") + kGroup + QStringLiteral("/messages")) == 1,
                                     kWait);
            QCOMPARE(service.server().last("POST", QStringLiteral("/api/groups/") + kGroup + QStringLiteral("/messages"))
                         ->jsonObject()[u"replyToMessageId"].toString(),
                     questionId);

            // The demo's staff answer while the chat is open (seen, so read); the Tutor's answer
            // is a draft that only staff see.
            QTRY_VERIFY_WITH_TIMEOUT(newest(thread, [](const MurvexMessage &m) { return m.content.startsWith(QLatin1String("Thanks ")) && !m.isLocal()
                                                                                    && m.senderName == QLatin1String("Dr Maren Vale"); }),
                                     30000);
            // The student's transcript can't show the draft, so it is looked up in the service's
            // own list. It comes after the staff's answer, hence the last message, and both waits
            // get 30 seconds because the replies take their time.
            QTRY_VERIFY_WITH_TIMEOUT(chat.group(kGroup)->messages.last()[u"status"].toString() == QLatin1String("pending_approval"), 30000);

            // Back on the outline the badge is read again: nothing is unread.
            run.view->router().pop();
            QTRY_VERIFY_WITH_TIMEOUT(run.location() == QStringLiteral("/courses/") + kCourse, kWait);
            // The outline stayed in the stack below the chat, so the button found at the start is
            // still the one on screen.
            QTRY_VERIFY_WITH_TIMEOUT(!button->badge().shown, kWait);

            // A message from staff while the chat is closed: the badge counts it, and the chat opens
            // with the unread divider above it.
            const QString conversation = chat.group(kGroup)->conversationId;
            // Adding the message only stores it. The event below announces it to listeners, and
            // invalidating the unread provider makes the outline ask for the count again instead
            // of keeping its earlier answer.
            const QJsonObject later = chat.addMessage(kGroup, QJsonObject{{QStringLiteral("content"), QStringLiteral("One more thing for Thursday.")},
                                                                          {QStringLiteral("senderUserId"), QStringLiteral("murvex-staff")},
                                                                          {QStringLiteral("senderName"), QStringLiteral("Dr Maren Vale")}});
            chat.emitEvent(conversation, QStringLiteral("message.new"),
                           QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")},
                                       {QStringLiteral("conversationId"), conversation},
                                       {QStringLiteral("message"), later}});
            run.container.invalidate(courseChatUnreadProvider(kCourse));
            QTRY_VERIFY_WITH_TIMEOUT(button->badge().shown && button->unread().count >= 1, kWait);
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(run.thread() && run.thread()->transcript()->transcriptModel()->rowCount() > 0, kWait);
            // Asks the run for the thread each time, because reopening the chat built a new one;
            // the thread and transcript variables from above belong to the chat that was closed.
            const auto hasDivider = [&run] {
                for (const ChatEntry &e : run.thread()->transcript()->transcriptModel()->entries()) {
                    if (e.kind == ChatEntry::Kind::unread) {
                        return true;
                    }
                }
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(hasDivider(), kWait);
        }

        // The administrator edits the Tutor's draft and sends it to the group.
        QString draftId;
        {
            // The administrator gets a separate data folder, so nothing stored for the student can
            // show up here, while the service still holds the same chat.
            AppRun run(service, home.filePath(QStringLiteral("admin")), players);
            QVERIFY(run.signIn(account(true)));
            QVERIFY(run.openChat());
            ChatTranscriptList *transcript = run.thread()->transcript();
            ChatDraftCard *card = nullptr;
            // The draft is an entry of its own kind in the staff's transcript. Its card may not
            // exist yet when the entry does, so both are looked up again on each poll.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    for (const ChatEntry &e : transcript->transcriptModel()->entries()) {
                        if (e.kind == ChatEntry::Kind::draft) {
                            card = transcript->draftCard(e.message.id);
                        }
                    }
                    return card != nullptr;
                }(),
                kWait);
            // Copied before sending, since the card has no reason to exist once the draft has
            // become a message. The student's last run looks for the same id.
            draftId = card->message().id;
            card->field()->setPlainText(QStringLiteral("Aim for 600 to 800 words, from one situation in your own team."));
            QTest::mouseClick(card->sendButton(), Qt::LeftButton);
            // The id stays while the kind changes from draft to bubble: approving turns the draft
            // itself into the message and doesn't add a second one next to it.
            QTRY_VERIFY_WITH_TIMEOUT(
                transcript->transcriptModel()->rowOfMessage(draftId) >= 0
                    && transcript->transcriptModel()->entryAt(transcript->transcriptModel()->rowOfMessage(draftId)).kind
                           == ChatEntry::Kind::bubble,
                kWait);
        }

        // The student now reads it as the Tutor's message.
        {
            // The data folder is the one from the student's first run, but the keychain is new, so
            // signing in is needed again.
            AppRun run(service, home.filePath(QStringLiteral("student")), players);
            QVERIFY(run.signIn(account(false)));
            QVERIFY(run.openChat());
            ChatTranscriptList *transcript = run.thread()->transcript();
            QTRY_VERIFY_WITH_TIMEOUT(transcript->transcriptModel()->rowOfMessage(draftId) >= 0, kWait);
            const ChatEntry &entry = transcript->transcriptModel()->entryAt(transcript->transcriptModel()->rowOfMessage(draftId));
            QCOMPARE(int(entry.kind), int(ChatEntry::Kind::bubble));
            // The administrator changed the text and sent it, yet the message has to remain the
            // Tutor's. The last check makes sure that the edited wording was kept, not the draft's
            // first one.
            QVERIFY(entry.message.isTutor());
            QCOMPARE(entry.message.content, QStringLiteral("Aim for 600 to 800 words, from one situation in your own team."));
        }
    }
};

// Creates a full QApplication, which the app's widgets need; the redirect tests get by without
// one.
QTEST_MAIN(TestChatWalkthrough)
#include "tst_chat_walkthrough.moc"
