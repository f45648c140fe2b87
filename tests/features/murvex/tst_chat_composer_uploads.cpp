// Attachments from the composer against the fake chat service: files streamed from the disk to
// their upload addresses with progress, a stale address (403) tried once more with a new one,
// removing an attachment cancels its upload, unreadable and too many files; and the composer's own
// views: the field's keys, counter and limit, pasted images, the attach menu with the pending
// strip, the send slot and the recording bar.

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/murvex/application/chat_composer_providers.h"
#include "features/murvex/application/chat_upload_queue.h"
#include "features/murvex/application/chat_voice_note_flow.h"
#include "features/murvex/presentation/chat/chat_chrome.h"
#include "features/murvex/presentation/chat/course_chat_composer.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "features/murvex/presentation/chat/pending_attachment_strip.h"
#include "features/murvex/domain/course_chat_timeline.h"
#include "core/errors/snack_bar.h"
#include "support/fake_http_server.h"
#include "support/catalog_module.h"
#include "support/chat_test_app.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_platform_services.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextLayout>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// Returns the path even when the file could not be opened. On success the QFile closes at the end
// of the scope, so the bytes are written out before an upload reads them.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    return path;
}

// The bytes repeat every 251 positions, which fits no power-of-two block, so a block lost,
// repeated or swapped in streaming changes the content. Byte 9 is 279 % 251 = 28. The product i *
// 31 fits an int for sizes up to about 69 million.
QByteArray patterned(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char(i * 31 % 251);
    }
    return bytes;
}

// The queue is built from the repository and the clock of t, so t is declared before it and
// outlives it. The struct collects what the queue reports: texts in notices, failures as a plain
// count.
struct Uploads {
    Uploads() : queue(t.c().read(murvexRepositoryProvider), *t.c().read(clockProvider), QStringLiteral("g1"))
    {
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 1);
        QObject::connect(&queue, &ChatUploadQueue::notice, [this](const QString &text) { notices.append(text); });
        QObject::connect(&queue, &ChatUploadQueue::failed, [this](std::exception_ptr) { ++failures; });
    }
    QList<MurvexAttachment> upload(QList<ChatSourceFile> files)
    {
        // Runs the upload to its end before returning, so a test that has to act while one is
        // running starts the queue itself and keeps the task.
        return await(queue.upload(QStringLiteral("bot-tutor"), std::move(files), QStringLiteral("org-halvora")));
    }
    ChatTestApp t;
    ChatUploadQueue queue;
    QTemporaryDir dir;
    QStringList notices;
    int failures = 0;
};

// The chat page of course c1 (group g1) with a fake recorder.
struct ComposerPage {
    explicit ComposerPage(int width = 1000, bool withBot = true)
    {
        // Overridden before the screen is created, so that the composer finds the fake recorder.
        t.c().overrideWithValue(audioRecorderFactoryProvider, audio.factory());
        const QString me = t.signInStudent();
        FakeChatService::Group &group = t.groupWith(QStringLiteral("g1"), me, 3);
        if (!withBot) {
            group.botId.clear();
        }
        // The screen is given just the course id c1; murvexGroupId leads from the course to the
        // group set up above, whose conversation composer() checks.
        QJsonObject course = CatalogModule::courseJson(QStringLiteral("c1"), QStringLiteral("Algebra course"));
        course.insert(QStringLiteral("murvexGroupId"), QStringLiteral("g1"));
        course.insert(QStringLiteral("status"), QStringLiteral("PUBLISHED"));
        t.app.service.module<CatalogModule>()->addCourse(course);
        screen = std::make_unique<CourseChatScreen>(t.c(), QStringLiteral("c1"));
        screen->resize(width, 700);
        screen->show();
    }
    QString snackText() const
    {
        const AppSnackBar *bar = SnackBarHost::of(*screen).current();
        return bar ? bar->content().message : QString();
    }
    // Gives nullptr while the thread or its conversation is not loaded, so the tests wait for it
    // with QTRY_VERIFY before they touch the composer.
    CourseChatComposer *composer()
    {
        if (!screen->thread()) {
            return nullptr;
        }
        CourseChatComposer *c = screen->thread()->composer();
        // Ready once the conversation (with its bot and organization) is loaded.
        const auto value = t.c().read(courseChatControllerProvider(QStringLiteral("g1")));
        return value.valueOrNull() ? c : nullptr;
    }
    // Declared first and so destroyed last: the screen at the end goes before the app, the
    // recorder and the platform services.
    FakePlatformServices platform;
    FakeAudioRig audio;
    ChatTestApp t;
    std::unique_ptr<CourseChatScreen> screen;
};

} // namespace

class TestChatComposerUploads : public QObject {
    Q_OBJECT

private slots:
    void pickedFileIsStreamedToItsAddressWithProgress()
    {
        Uploads u;
        // Three MiB are enough for at least one progress report between 0 and 1, which is checked
        // below. The capital extension of the name shows that the type is found regardless of case
        // while the name is kept as it is.
        const QByteArray bytes = patterned(3 * 1024 * 1024);
        const QString path = writeFile(u.dir, QStringLiteral("Notes.PDF"), bytes);
        QList<double> progress;
        // The signal may come while the list is empty, hence the check before first(). The upload
        // helper returns after the end, so progress in between can be seen only from here.
        QObject::connect(&u.queue, &ChatUploadQueue::changed, [&] {
            if (!u.queue.pending().isEmpty()) {
                progress.append(u.queue.pending().first()->progress);
            }
        });
        const QList<MurvexAttachment> done = u.upload({chatSourceFromPath(path)});

        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(done.first().kind, QStringLiteral("file"));
        QCOMPARE(done.first().name, QStringLiteral("Notes.PDF"));
        // The fake service keeps the body under the storage key, so this compares the uploaded
        // content itself, not just its length.
        QCOMPARE(u.t.chat.stored().value(done.first().storageKey), bytes);
        // The presign names the file; the PUT carries its type and length.
        const RecordedRequest presign = u.t.app.service.server().requests("POST", QStringLiteral("/api/chat/attachments/presign")).first();
        const QJsonObject file = presign.jsonObject()[u"files"].toArray().first().toObject();
        QCOMPARE(file[u"filename"].toString(), QStringLiteral("Notes.PDF"));
        QCOMPARE(file[u"contentType"].toString(), QStringLiteral("application/pdf"));
        QCOMPARE(file[u"sizeBytes"].toInteger(), qint64(bytes.size()));
        const RecordedRequest put = u.t.app.service.server().requests("PUT", QStringLiteral("/api/uploads/:key")).first();
        QCOMPARE(put.header("content-type"), QByteArray("application/pdf"));
        // A length header shows that the size was known up front; a chunked body would carry none.
        QCOMPARE(put.header("content-length"), QByteArray::number(bytes.size()));
        // The PUT goes to the address the presign gave out, so the session's authorization header
        // must stay off it.
        QVERIFY(!put.headers.contains("authorization"));
        // The pending upload went from a placeholder through progress to done.
        QCOMPARE(u.queue.pending().size(), 1);
        const auto &pending = *u.queue.pending().first();
        QVERIFY(pending.done);
        QCOMPARE(pending.progress, 1.0);
        QCOMPARE(pending.attachment, done.first());
        // The exact steps depend on how the body is cut up, so the test asks just for one value
        // strictly between 0 and 1.
        QVERIFY(std::any_of(progress.begin(), progress.end(), [](double p) { return p > 0 && p < 1; }));
        QCOMPARE(u.queue.finished(), done);
        QCOMPARE(u.failures, 0);
    }

    // Both rows end with two presigns and two PUTs; what differs is the second answer. After one
    // refusal the second PUT succeeds; after two the queue gives up, with no third attempt.
    void staleAddressIsTriedOnceMore_data()
    {
        QTest::addColumn<int>("forbidden");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("presigns");
        QTest::newRow("403 once: new address, second PUT") << 1 << true << 2;
        QTest::newRow("403 twice: the batch fails") << 2 << false << 2;
    }
    void staleAddressIsTriedOnceMore()
    {
        QFETCH(int, forbidden);
        QFETCH(bool, succeeds);
        QFETCH(int, presigns);
        Uploads u;
        u.t.chat.uploads.forbidFirstPuts = forbidden;
        // The escape \x89 ends at P, which is no hex digit, so the literal is five bytes long, the
        // same as the given size. The bytes are in memory, so no path is set.
        const QList<MurvexAttachment> done =
            u.upload({ChatSourceFile{QStringLiteral("scan.png"), 5, QByteArray("\x89PNG!"), std::nullopt}});
        // A batch that fails does not throw out of await: the result is empty, and the failed
        // signal reports it once.
        QCOMPARE(done.size(), succeeds ? 1 : 0);
        QCOMPARE(u.t.chat.uploads.presignCalls, presigns);
        QCOMPARE(u.t.chat.uploads.putCalls, 2);
        QCOMPARE(u.failures, succeeds ? 0 : 1);
        // A finished upload stays until it is sent; a failed one stays too, marked failed, to be
        // uploaded again.
        QCOMPARE(u.queue.pending().size(), 1);
        QCOMPARE(u.queue.pending().first()->failed, !succeeds);
        QCOMPARE(u.queue.anyFailed(), !succeeds);
        // The retried file is presigned alone.
        const auto presignRequests = u.t.app.service.server().requests("POST", QStringLiteral("/api/chat/attachments/presign"));
        QCOMPARE(presignRequests.last().jsonObject()[u"files"].toArray().size(), 1);
    }

    void removingCancelsTheRunningUpload()
    {
        // The service's delay runs on this clock, so an upload stays halfway as long as the test
        // wants, and 30 seconds pass without real waiting.
        ManualClock clock;
        ChatTestApp t(&clock);
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 1);
        ChatUploadQueue queue(t.c().read(murvexRepositoryProvider), clock, QStringLiteral("g1"));
        int failures = 0;
        QObject::connect(&queue, &ChatUploadQueue::failed, [&](std::exception_ptr) { ++failures; });
        t.chat.uploads.delay = 30s;
        QList<ChatSourceFile> files{ChatSourceFile{QStringLiteral("a.txt"), 3, QByteArray("abc"), std::nullopt},
                                    ChatSourceFile{QStringLiteral("b.txt"), 3, QByteArray("def"), std::nullopt}};
        // The task is kept, not awaited. By the time upload returns, both files are already
        // pending.
        auto task = queue.upload(QStringLiteral("bot-tutor"), files, QStringLiteral("org-halvora"));
        QCOMPARE(queue.pending().size(), 2);
        QVERIFY(queue.anyUnfinished());
        // Files go up one after the other: with two pending, a single PUT has arrived.
        QTRY_COMPARE(t.chat.uploads.putCalls, 1);
        // The first is removed while its PUT waits; the second goes on.
        queue.remove(queue.pending().first()->attachment);
        QCOMPARE(queue.pending().size(), 1);
        // The clock has not moved, so the second PUT can start just because the removal ended the
        // first one.
        QTRY_COMPARE(t.chat.uploads.putCalls, 2);
        clock.advance(30s);
        const QList<MurvexAttachment> done = await(std::move(task));
        // The removed file is missing from the result and does not count as a failure.
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().name, QStringLiteral("b.txt"));
        QCOMPARE(failures, 0);
        QCOMPARE(queue.pending().size(), 1);
        QVERIFY(queue.pending().first()->done);
    }

    void unreadableAndTooManyFiles()
    {
        Uploads u;
        const QString kept = writeFile(u.dir, QStringLiteral("kept.txt"), "kept");
        ChatSourceFile gone = chatSourceFromPath(writeFile(u.dir, QStringLiteral("notes.pdf"), "pdf"));
        ChatSourceFile alsoGone = chatSourceFromPath(writeFile(u.dir, QStringLiteral("scan.png"), "png"));
        QFile::remove(*gone.path);
        QFile::remove(*alsoGone.path);
        // Picked, then deleted before the upload reads them.
        const QList<MurvexAttachment> done = u.upload({gone, chatSourceFromPath(kept), alsoGone});
        // One readable file between two missing ones still goes up, and both missing names share a
        // single notice. The missing ones leave no pending item behind, so one of the eight places
        // is taken.
        QCOMPARE(done.size(), 1);
        QCOMPARE(u.notices, QStringList{QStringLiteral("Could not read notes.pdf, scan.png.")});
        QCOMPARE(u.queue.pending().size(), 1);

        // Nine more: seven places are left.
        u.notices.clear();
        QList<ChatSourceFile> many;
        for (int i = 0; i < 9; ++i) {
            many.append(ChatSourceFile{QStringLiteral("f%1.txt").arg(i), 1, QByteArray("x"), std::nullopt});
        }
        // 25 * 1024 * 1024 = 26,214,400, so this is one byte over the limit. The path leads
        // nowhere, yet no "Could not read" notice follows: the size refuses the file before it is
        // opened.
        many.append(ChatSourceFile{QStringLiteral("huge.mov"), 26'214'401, std::nullopt, QStringLiteral("/nonexistent")});
        // Of the nine small files 8 - 1 = 7 fit; the oversized file and the two left over share
        // one notice.
        QCOMPARE(u.upload(many).size(), 7);
        QCOMPARE(u.notices, QStringList{QStringLiteral("Each file must be 25MB or smaller. You can attach up to 8 files.")});
        QCOMPARE(u.queue.pending().size(), 8);
        u.notices.clear();
        // With eight pending nothing is accepted, and the notice names just the limit that was
        // hit.
        QVERIFY(u.upload({many.first()}).isEmpty());
        QCOMPARE(u.notices, QStringList{QStringLiteral("You can attach up to 8 files.")});
    }

    // The field counts the limit in UTF-16 code units, as the send does: an emoji is two.
    void fieldCounterAndLimit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("counter");
        QTest::newRow("3799: no counter") << QString(3799, QLatin1Char('a')) << 3799 << QString();
        QTest::newRow("3800: counter") << QString(3800, QLatin1Char('a')) << 3800 << QStringLiteral("3800/4000");
        QTest::newRow("4001: refused past 4000") << QString(4001, QLatin1Char('a')) << 4000 << QStringLiteral("4000/4000");
        QString emoji;
        // Each 😀 is a surrogate pair, so 1900 of them make 3800 units, the first count that shows
        // the counter.
        for (int i = 0; i < 1900; ++i) {
            emoji += QStringLiteral("😀");
        }
        QTest::newRow("1900 emoji are 3800") << emoji << 3800 << QStringLiteral("3800/4000");
        // 3999 + 2 = 4001 is over the limit. Cutting at 4000 would leave half a surrogate pair, so
        // the whole emoji is left out and 3999 stay.
        QTest::newRow("an emoji past the limit is not split")
            << QString(3999, QLatin1Char('a')) + QStringLiteral("😀") << 3999 << QStringLiteral("3999/4000");
    }
    void fieldCounterAndLimit()
    {
        QFETCH(QString, typed);
        QFETCH(int, kept);
        QFETCH(QString, counter);
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        // Inserted as one edit, so the limit has to cut a long insertion too, not just stop single
        // keys.
        c->field()->insertPlainText(typed);
        QCOMPARE(int(c->field()->toPlainText().size()), kept);
        QCOMPARE(c->counter()->isVisible(), !counter.isEmpty());
        if (!counter.isEmpty()) {
            QCOMPARE(c->counter()->text(), counter);
        }
    }

    void fieldGrowsFromOneToSixLines()
    {
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatMessageField *field = page.composer()->field();
        // The expected heights come from the field's own font: n lines take n * lineSpacing + 28
        // px. With a spacing of 17 that is 45, 79 and 130 px; eight lines stay at the height of
        // six.
        const int line = field->fontMetrics().lineSpacing();
        QTRY_COMPARE(field->height(), line + 28);
        field->setPlainText(QStringLiteral("1\n2\n3"));
        QTRY_COMPARE(field->height(), 3 * line + 28);
        field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
        QTRY_COMPARE(field->height(), 6 * line + 28);
    }

    void fieldKeys()
    {
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        QTest::keyClicks(c->field(), QStringLiteral("line one"));
        QTest::keyClick(c->field(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(c->field(), QStringLiteral("line two"));
        QCOMPARE(c->field()->toPlainText(), QStringLiteral("line one\nline two"));
        QCOMPARE(c->sendSlotLabel(), QStringLiteral("Send"));
        // Escape without a mention passes on.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(c->field(), &escape);
        QVERIFY(!escape.isAccepted());
        // Enter (also the keypad's) sends.
        QTest::keyClick(c->field(), Qt::Key_Enter, Qt::KeypadModifier);
        // The field empties at once, before the request is known to have reached the server; the
        // request and the new label are waited for.
        QCOMPARE(c->field()->toPlainText(), QString());
        QTRY_COMPARE(page.t.app.service.server().count("POST", QStringLiteral("/api/groups/g1/messages")), 1);
        QTRY_COMPARE(c->sendSlotLabel(), QStringLiteral("Voice note"));
    }

    void pastedImageIsUploaded_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << QStringLiteral("image/png") << QStringLiteral("pasted.png");
        QTest::newRow("webp") << QStringLiteral("image/webp") << QStringLiteral("pasted.webp");
        QTest::newRow("jpeg") << QStringLiteral("image/jpeg") << QStringLiteral("pasted.jpg");
        // The empty name marks a type that the field must not take.
        QTest::newRow("bmp is not taken") << QStringLiteral("image/bmp") << QString();
    }
    void pastedImageIsUploaded()
    {
        QFETCH(QString, mimeType);
        QFETCH(QString, name);
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        QMimeData data;
        data.setData(mimeType, QByteArray("image bytes"));
        // Hands the data straight to the field, which leaves the system clipboard alone. The bytes
        // are no real picture: the name and the kind come from the MIME type.
        c->field()->pasteContent(&data);
        if (name.isEmpty()) {
            QCOMPARE(page.t.chat.uploads.presignCalls, 0);
            QVERIFY(c->uploads()->isEmpty());
            return;
        }
        // isEmpty is tested first, because first() needs an element and the upload may not have
        // been added yet.
        QTRY_VERIFY(!c->uploads()->isEmpty() && c->uploads()->pending().first()->done);
        QCOMPARE(c->uploads()->pending().first()->attachment.name, name);
        QCOMPARE(c->uploads()->pending().first()->attachment.kind, QStringLiteral("image"));
        QVERIFY(c->pendingStrip()->isVisible());
        QVERIFY(c->pendingStrip()->photoRow()->isVisible());
        QCOMPARE(c->sendSlotLabel(), QStringLiteral("Send"));
        // With only a finished attachment and no text, the attachment goes with an empty text.
        c->send();
        QTRY_COMPARE(page.t.app.service.server().count("POST", QStringLiteral("/api/groups/g1/messages")), 1);
        const QJsonObject body =
            page.t.app.service.server().requests("POST", QStringLiteral("/api/groups/g1/messages")).first().jsonObject();
        QCOMPARE(body[u"attachments"].toArray().first()[u"name"].toString(), name);
        QVERIFY(c->uploads()->isEmpty());
        QVERIFY(!c->pendingStrip()->isVisible());
    }

    void attachMenuPicksFilesIntoTheStrip()
    {
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        QTemporaryDir dir;
        // The picker's answer is set before the click, and the fake returns it without a dialog.
        // The .docx goes to the file row and the .m4a to the voice row, so the photo row stays
        // hidden.
        page.platform.filePicker->answerFiles({writeFile(dir, QStringLiteral("Syllabus.docx"), patterned(20'000)),
                                               writeFile(dir, QStringLiteral("voice.m4a"), patterned(900))});
        page.t.chat.uploads.delay = 0ms;
        QTest::mouseClick(c->attachButton(), Qt::LeftButton);
        QTRY_VERIFY(c->attachMenu() && c->attachMenu()->isVisible());
        // The menu opens above the composer's panel.
        QVERIFY(c->attachMenu()->surfaceGeometry().bottom() < c->field()->mapToGlobal(QPoint(0, 0)).y());
        QCOMPARE(c->attachMenu()->entries().size(), 2);
        AppMenuEntry *file = c->attachMenu()->entries().at(1);
        QCOMPARE(file->value().toString(), QStringLiteral("file"));
        QTest::mouseClick(file, Qt::LeftButton);
        QTRY_COMPARE(page.platform.filePicker->openRequests().size(), 1);
        QVERIFY(page.platform.filePicker->openRequests().first().multiple);
        QVERIFY(page.platform.filePicker->openRequests().first().nameFilters.isEmpty());
        QTRY_VERIFY(c->uploads()->pending().size() == 2 && !c->uploads()->anyUnfinished());
        QVERIFY(c->pendingStrip()->fileRow()->isVisible());
        QVERIFY(c->pendingStrip()->voiceRow()->isVisible());
        QVERIFY(!c->pendingStrip()->photoRow()->isVisible());
        const auto subtitles = c->pendingStrip()->findChildren<QLabel *>(QStringLiteral("pending-file-subtitle"));
        QCOMPARE(subtitles.size(), 1);
        QCOMPARE(subtitles.first()->text(), QStringLiteral("Word · 20 KB"));
        // Remove buttons name their attachment.
        const auto removes = c->pendingStrip()->findChildren<QAbstractButton *>(QStringLiteral("pending-remove"));
        QStringList tips;
        for (QAbstractButton *b : removes) {
            tips << b->toolTip();
        }
        // The order of the found children is not what is tested, so the tips are sorted. "Remove"
        // comes before "Remove Syllabus.docx"; the voice note has no file name in its tip.
        tips.sort();
        QCOMPARE(tips, (QStringList{QStringLiteral("Remove"), QStringLiteral("Remove Syllabus.docx")}));
        for (QAbstractButton *b : removes) {
            if (b->toolTip() == QLatin1String("Remove")) {
                b->click();
            }
        }
        QTRY_COMPARE(c->uploads()->pending().size(), 1);
        QTRY_VERIFY(!c->pendingStrip()->voiceRow()->isVisible());
    }

    // An upload address that sends the file elsewhere: the app says so in its own words, the
    // file stays in the strip with a retry, and nothing reaches the other address.
    void aRedirectedUploadStaysToRetry()
    {
        FakeHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        // The scripted answer serves one PUT; the retry later gets the normal one. A 307 keeps
        // method and body when followed, so following it would send the file to the other server.
        page.t.chat.server().script("PUT", QStringLiteral("/api/uploads/:key"),
                                    FakeResponse::empty(307).withHeader("Location", elsewhere.baseUrl().toEncoded() + "/bucket"));
        QMimeData data;
        data.setData(QStringLiteral("image/png"), QByteArray("image bytes"));
        c->field()->pasteContent(&data);
        QTRY_COMPARE(page.snackText(), QStringLiteral("The file could not be uploaded: its upload address sent it to another "
                                                      "address, which the app does not follow."));
        QVERIFY(c->uploads()->anyFailed());
        QVERIFY(elsewhere.requests().isEmpty());
        QCOMPARE(c->uploads()->pending().size(), 1);
        QVERIFY(c->pendingStrip()->photoRow()->isVisible());
        // Sending waits for the file: it is not dropped from the message.
        QTest::keyClicks(c->field(), QStringLiteral("Here it is"));
        c->send();
        // No waiting: send refuses before it starts anything, so the message text is still in the
        // field as well.
        QCOMPARE(page.snackText(), QStringLiteral("Retry or remove the files that didn\u2019t upload."));
        QCOMPARE(page.t.app.service.server().count("POST", QStringLiteral("/api/groups/g1/messages")), 0);
        QCOMPARE(c->field()->toPlainText(), QStringLiteral("Here it is"));
        // Retry uploads it (the address answers now) and it goes with the message.
        auto *retry = c->pendingStrip()->findChild<QToolButton *>(QStringLiteral("pending-retry"));
        QVERIFY(retry);
        retry->click();
        // A retry may clear the failed mark before its upload is over, so the wait also asks for
        // no unfinished upload and one finished.
        QTRY_VERIFY(!c->uploads()->anyFailed() && !c->uploads()->anyUnfinished() && c->uploads()->finished().size() == 1);
        c->send();
        QTRY_COMPARE(page.t.app.service.server().count("POST", QStringLiteral("/api/groups/g1/messages")), 1);
        QCOMPARE(page.t.app.service.server().requests("POST", QStringLiteral("/api/groups/g1/messages"))
                     .first()
                     .jsonObject()[u"attachments"]
                     .toArray()
                     .size(),
                 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void composerFollowsTheTranscriptInset_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 500;
        QTest::newRow("wide") << 1000;
        QTest::newRow("wider") << 1440;
    }

    // The composer's panel and send slot line up with the transcript's column.
    void composerFollowsTheTranscriptInset()
    {
        QFETCH(int, width);
        ComposerPage page(width);
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        // The expected inset comes from chatTranscriptInset, cut to whole pixels. The panel starts
        // at that inset, and the right edge of the send button has to end as far from the
        // composer's right side.
        const int inset = int(chatTranscriptInset(width));
        QTRY_COMPARE(c->panel()->mapTo(c, QPoint(0, 0)).x(), inset);
        QCOMPARE(c->sendButton()->mapTo(c, QPoint(0, 0)).x() + c->sendButton()->width(), c->width() - inset);
    }

    // A held Enter sends once; its repeats do not send again.
    void heldEnterSendsOnce()
    {
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        QTest::keyClicks(c->field(), QStringLiteral("hello"));
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(c->field(), &down);
        QCOMPARE(c->field()->toPlainText(), QString());
        QTRY_COMPARE(page.t.app.service.server().count("POST", QStringLiteral("/api/groups/g1/messages")), 1);
        // Waits until the first send is over. Otherwise the repeat could be dropped just because a
        // send was still running, and the test would show nothing.
        QTRY_VERIFY(!c->isSending());
        QTest::keyClicks(c->field(), QStringLiteral("again"));
        // The last argument marks the event as an auto-repeat, which keyClick cannot do.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(c->field(), &repeat);
        // Checks the start, not the whole text, so a repeat that adds a line break passes as well.
        QVERIFY(c->field()->toPlainText().startsWith(QStringLiteral("again")));
        QVERIFY(!c->isSending());
        QCOMPARE(page.t.app.service.server().count("POST", QStringLiteral("/api/groups/g1/messages")), 1);
    }

    // The attach menu opens above the whole panel, the reply strip included.
    void attachMenuClearsTheReplyStrip()
    {
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        const auto value = page.t.c().read(courseChatControllerProvider(QStringLiteral("g1")));
        c->beginReply(value.valueOrNull()->messages.at(0));
        QTRY_VERIFY(c->quoteStrip()->isVisible());
        QTest::mouseClick(c->attachButton(), Qt::LeftButton);
        QTRY_VERIFY(c->attachMenu() && c->attachMenu()->isVisible());
        // Measured from the top of the strip, since a menu that clears just the field could still
        // cover the quote. Both sides are in global coordinates.
        QVERIFY(c->attachMenu()->surfaceGeometry().bottom() < c->quoteStrip()->mapToGlobal(QPoint(0, 0)).y());
    }

    // One popup at a time: the emoji button closes the attach menu.
    void emojiButtonClosesTheAttachMenu()
    {
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        QTest::mouseClick(c->attachButton(), Qt::LeftButton);
        QTRY_VERIFY(c->attachMenu() && c->attachMenu()->isVisible());
        QTest::mouseClick(c->emojiButton(), Qt::LeftButton);
        QVERIFY(c->emojiOpen());
        // The menu may be gone or just hidden by then; either counts as closed.
        QTRY_VERIFY(!c->attachMenu() || !c->attachMenu()->isVisible());
    }

    // A pasted image in a chat without its bot says why it is not attached, as the attach menu does.
    void pastedImageWithoutABotSaysSo()
    {
        ComposerPage page(1000, false);
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        QMimeData data;
        data.setData(QStringLiteral("image/png"), QByteArray("image bytes"));
        c->field()->pasteContent(&data);
        // The notice is there as soon as pasteContent returns, so the refusal comes before an
        // upload is started.
        QCOMPARE(page.snackText(), QStringLiteral("Attachments need a bot and organization."));
        QVERIFY(c->uploads()->isEmpty());
    }

    // Emoji in the message field take the colour emoji font; the text around them keeps the field's.
    void emojiInTheFieldAreInColour()
    {
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        // The order matters: text typed right after a character takes on that character's format
        // unless something prevents it, so " ok" could end up in the emoji font.
        c->insertEmoji(QStringLiteral("👍"));
        QTest::keyClicks(c->field(), QStringLiteral(" ok"));
        const QTextBlock block = c->field()->document()->firstBlock();
        QCOMPARE(block.text(), QStringLiteral("👍 ok"));
        bool emoji = false;
        // Starts true because text without a format range of its own also keeps the field's font.
        bool plain = true;
        // These are the layout's additional formats, not the character formats stored in the
        // document. 👍 takes two UTF-16 units, so its range is start 0, length 2, and " ok" begins
        // at 2.
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            const bool colour = range.format.fontFamilies().toStringList().value(0) == QStringLiteral("Noto Color Emoji");
            if (range.start == 0 && range.length == 2) {
                emoji = colour;
            } else if (colour && range.start >= 2) {
                plain = false;
            }
        }
        QVERIFY(emoji);
        QVERIFY(plain);
    }

    void recordingBarReplacesTheField()
    {
        ComposerPage page;
        QTRY_VERIFY(page.composer());
        CourseChatComposer *c = page.composer();
        QCOMPARE(c->sendSlotLabel(), QStringLiteral("Voice note"));
        c->sendButton()->click();
        QTRY_VERIFY(c->voice()->isRecording());
        QVERIFY(c->recordingBar()->isVisible());
        QVERIFY(!c->field()->isVisible());
        QVERIFY(!c->attachButton()->isEnabled());
        QCOMPARE(c->sendSlotLabel(), QStringLiteral("Send voice note"));
        QCOMPARE(c->recordingBar()->clockText(), QStringLiteral("00:00"));
        page.audio.emitLevel(-10);
        // One level is enough for a full row of bars: their number comes from the width, 5.5 px to
        // a bar, cut to a whole number. A width of 100 px gives 18.
        QCOMPARE(c->recordingBar()->wave()->barCount(), int(c->recordingBar()->wave()->width() / 5.5));
        // Cancel ends the recording and sends nothing.
        c->recordingBar()->cancelButton()->click();
        QTRY_VERIFY(!c->voice()->isRecording());
        QVERIFY(c->field()->isVisible());
        QCOMPARE(page.t.chat.uploads.presignCalls, 0);
        // Closing the page while recording cancels the recording.
        c->sendButton()->click();
        QTRY_VERIFY(c->voice()->isRecording());
        // Read before the page closes; the path belongs to the second recording, as the first was
        // cancelled.
        const QString path = page.audio.paths.last();
        // Destroys the screen with the composer in it, so c must not be used from here on. The
        // fake recorder and the service belong to page and can still be asked.
        page.screen.reset();
        QTRY_VERIFY(!QFile::exists(path));
        QCOMPARE(page.t.chat.uploads.presignCalls, 0);
    }
};

QTEST_MAIN(TestChatComposerUploads)
#include "tst_chat_composer_uploads.moc"
