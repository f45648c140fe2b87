// Work kept on this computer, in the real program against the fake service: the sign-out's
// confirmation names what has not reached the service yet (marks, chat messages, quiz answers,
// assignment texts), and a local file that is torn at start is kept aside and told once.

#include "app/vardek_app.h"
#include "core/errors/snack_bar.h"
#include "core/router/router.h"
#include "core/storage/local_file_notices.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/assignments/application/assignment_providers.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/domain/pdf_annotation_payloads.h"
#include "features/quizzes/application/quiz_providers.h"
#include "features/shell/presentation/account_actions.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {

// Starts the program's window against the fake service, asks the sign-out question and checks what
// the dialog, the snack bars and the local files then hold. A stored session lets the window reach
// /home; torn files are written before the window is built, while most unsent work is put into the
// stores afterwards. The future of the question is kept while the test works the dialog and is
// awaited once the dialog has been closed. The notices about local files live in one shared
// instance, which is reset before each row so that a message told in one run does not count in the
// next.
void writeTo(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so a comparison with content that is not
    // empty also fails when the file is absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts of the open dialog's labels, joined.
QString dialogText(QWidget &view)
{
    // Only the first route found under the view is read, so the callers open one dialog at a time.
    // With none open the result is an empty string.
    AppModalRoute *route = view.findChild<AppModalRoute *>();
    if (!route) {
        return {};
    }
    QStringList texts;
    for (const QLabel *label : route->findChildren<QLabel *>()) {
        texts << label->text();
    }
    // The bar between the texts keeps a sentence from matching across two labels: it has to stand
    // whole within one.
    return texts.join(u'|');
}

} // namespace

class LocalWorkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setShouldReduceMotion(true); }
    void init() { LocalFileNotices::instance().resetForTests(); }

    void signingOutNamesWhatWasNotSent_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("sentence"); // empty: the dialog says only that one can sign in again

        QTest::newRow("nothing") << QStringList{} << QString();
        // The rows fix how the sentence is joined: one part stands alone, two are linked by "and",
        // and four take commas with "and" before the last. Singular and plural follow the count,
        // as in 1 mark and 2 chat messages.
        QTest::newRow("a quiz's answers") << QStringList{"quiz"}
                                          << "Not sent yet: 1 quiz with unsaved answers. It stays saved on this computer.";
        QTest::newRow("a mark and two chat messages")
            << QStringList{"mark", "chat"}
            << "Not sent yet: 1 mark on a document and 2 chat messages. It stays saved on this computer.";
        QTest::newRow("everything")
            << QStringList{"mark", "chat", "quiz", "assignment"}
            << "Not sent yet: 1 mark on a document, 2 chat messages, 1 quiz with unsaved answers and 1 assignment "
               "text not handed in. It stays saved on this computer.";
        // Another user's assignment text and chat messages are not this user's to send.
        QTest::newRow("only another user's") << QStringList{"other"} << QString();
    }
    void signingOutNamesWhatWasNotSent()
    {
        QFETCH(QStringList, held);
        QFETCH(QString, sentence);
        // The platform fakes are built before the app and, as locals end in reverse order, outlive
        // both it and the window.
        FakePlatformServices platform;
        TestApp app;
        app.storeSession(app.student());
        const QString support = platform.directories->applicationSupport();
        const QString chatUser = QStringLiteral("chat-user-1");
        if (held.contains("mark")) {
            pdf_annotations::PdfAnnotationRecord note;
            note.id = QStringLiteral("local-1");
            note.userId = app.student().id;
            note.type = pdf_annotations::PdfAnnotationType::note;
            note.setData(pdf_annotations::PdfNotePayload{QStringLiteral("check"), QPointF(10, 20), 612.0, 792.0}.toJson());
            // The parser returns an optional, which can be dereferenced directly because the
            // literal is a valid time.
            note.updatedAt = *UtcInstant::parseIso8601(u"2026-01-15T09:00:00Z");
            note.pending = true;
            // The save is awaited before the window is built, so the mark is already in its store
            // when the program starts.
            await(app.container->read(pdf_annotations::pendingAnnotationStoreProvider)->save(QStringLiteral("lesson-1"), {note}));
        }
        app::VardekApp view(*app.container);
        view.resize(1280, 800);
        view.show();
        // Reaching /home shows that the start with the stored session is over. The remaining work
        // is added only after that.
        QTRY_COMPARE(view.router().currentLocation().path, QStringLiteral("/home"));
        // The chat session as an exchange leaves it (the fake has no chat service to exchange with).
        await(app.container->read(murvex::murvexSessionExchangerProvider)->settled());
        // This id links a chat outbox to the signed-in user: the outbox saved under chat-user-1
        // counts, the one under chat-user-2 does not. It is entered once the exchanger has
        // settled, so that an exchange under way cannot overwrite it.
        app.keychain->entries().insert(QStringLiteral("murvex.user_id"), chatUser);
        const auto chatStore = app.container->read(murvex::chatLocalStoreProvider);
        if (held.contains("chat")) {
            // One message is pending and the other has failed. Both count as not sent, which gives
            // the 2 in the expected sentence.
            chatStore->saveOutbox(chatUser, QStringLiteral("g1"),
                                  "[{\"id\":\"local-1\",\"content\":\"a\",\"pending\":true,\"failed\":false},"
                                  "{\"id\":\"local-2\",\"content\":\"b\",\"pending\":false,\"failed\":true}]");
        }
        if (held.contains("quiz")) {
            // The test does not wait for a write after staging, so the question asked next has to
            // count answers that may be held only in memory.
            app.container->read(quizzes::quizDraftStoreProvider)
                ->stage(QStringLiteral("attempt-1"),
                        quizzes::QuizAnswerMap{{QStringLiteral("q1"), quizzes::TextAnswerInput{QStringLiteral("liver")}}});
        }
        if (held.contains("assignment")) {
            app.container->read(assignments::assignmentTextDraftStoreProvider)
                ->stage({app.student().id, QStringLiteral("c1"), QStringLiteral("l1")}, QStringLiteral("My essay"));
        }
        if (held.contains("other")) {
            // The course and the lesson are the same as in the student's own draft and only the
            // user differs, so a count that overlooked the user would show here.
            app.container->read(assignments::assignmentTextDraftStoreProvider)
                ->stage({app.admin().id, QStringLiteral("c1"), QStringLiteral("l1")}, QStringLiteral("Not mine"));
            chatStore->saveOutbox(QStringLiteral("chat-user-2"), QStringLiteral("g1"),
                                  "[{\"id\":\"local-9\",\"content\":\"z\",\"pending\":true,\"failed\":false}]");
        }
        // The question is started but not awaited, since its answer comes from the dialog that is
        // closed further down. Awaiting it here would wait for a dialog that nothing closes.
        const SharedFuture<void> asked = share(shell::confirmLogout(&view, *app.container));
        QTRY_VERIFY(view.findChild<AppModalRoute *>());
        const QString text = dialogText(view);
        // This sentence is expected in every row. It proves that the right dialog was read, so the
        // absence of "Not sent yet" below cannot come from an empty text.
        QVERIFY2(text.contains(QStringLiteral("You can sign back in at any time.")), qPrintable(text));
        if (sentence.isEmpty()) {
            QVERIFY2(!text.contains(QStringLiteral("Not sent yet")), qPrintable(text));
        } else {
            QVERIFY2(text.contains(sentence), qPrintable(text));
        }
        // Closing with false declines the sign-out, so the future completes and the user must
        // still be signed in.
        view.findChild<AppModalRoute *>()->closeWith(false);
        awaitFuture(asked);
        QCOMPARE(app.authState().status, auth::AuthStatus::authenticated);
    }

    // Local files torn at start (the drafts, the chat's local file, the pending marks): each is
    // kept beside it as "<name>.bad" and its content is not lost, and the window says once that a
    // local file could not be read, however many there are.
    void tornFilesAreKeptAsideAndToldOnce_data()
    {
        QTest::addColumn<QStringList>("torn");
        QTest::newRow("the quiz and assignment drafts") << QStringList{"quiz-drafts.json", "assignment-text-drafts.json"};
        QTest::newRow("the chat's local file") << QStringList{"chat-local.json"};
        QTest::newRow("the pending marks") << QStringList{"pending-annotations.json"};
        QTest::newRow("all four") << QStringList{"quiz-drafts.json", "assignment-text-drafts.json", "chat-local.json",
                                                 "pending-annotations.json"};
    }
    void tornFilesAreKeptAsideAndToldOnce()
    {
        QFETCH(QStringList, torn);
        FakePlatformServices platform;
        TestApp app;
        app.storeSession(app.student());
        const QString support = platform.directories->applicationSupport();
        // Three contents break off in the middle of a JSON string and one is just two control
        // bytes, so none of them parses. They all differ, so a copy kept under the wrong name
        // would fail the comparison.
        const QHash<QString, QByteArray> content{
            {"quiz-drafts.json", "{\"attempt-1\":{\"q1\":{\"answerText\":\"half an ans"},
            {"assignment-text-drafts.json", "\x01\x02"},
            {"chat-local.json", "{\"outbox\":{\"u1.g1\":\"[{\\\"id\\\":\\\"local-1\\\",\\\"content\\\":\\\"on its wa"},
            {"pending-annotations.json", "{\"lesson-1\":[{\"id\":\"local-1\",\"type\":\"NOTE\",\"da"}};
        for (const QString &name : torn) {
            // The files have to be in place before the window is built, because the program may
            // read them while it starts.
            writeTo(QDir(support).filePath(name), content.value(name));
        }
        app::VardekApp view(*app.container);
        view.resize(1280, 800);
        view.show();
        QTRY_COMPARE(view.router().currentLocation().path, QStringLiteral("/home"));
        QStringList bars;
        // The signal also fires when no bar is current any more, so only a bar that is present is
        // recorded. The list therefore holds one entry for each bar shown, in order.
        connect(&SnackBarHost::of(view), &SnackBarHost::currentChanged, this, [&view, &bars] {
            if (AppSnackBar *bar = SnackBarHost::of(view).current()) {
                bars << bar->text();
            }
        });

        // The chat session as an exchange leaves it, so that the chat's outbox is read too.
        await(app.container->read(murvex::murvexSessionExchangerProvider)->settled());
        // The id is the user part of the key "u1.g1" in the torn chat file.
        app.keychain->entries().insert(QStringLiteral("murvex.user_id"), QStringLiteral("u1"));
        // The sign-out's question reads every store.
        const SharedFuture<void> asked = share(shell::confirmLogout(&view, *app.container));
        QTRY_VERIFY(view.findChild<AppModalRoute *>());
        view.findChild<AppModalRoute *>()->closeWith(false);
        awaitFuture(asked);

        for (const QString &name : torn) {
            // The copy must match byte for byte. The suffix follows the whole name, as in
            // chat-local.json.bad.
            QCOMPARE(contentOf(QDir(support).filePath(name + ".bad")), content.value(name));
        }
        // Polling stops at the first success and would miss a second bar that comes later. The
        // events therefore run for another 100 ms before the count is checked again.
        QTRY_COMPARE(bars, QStringList{LocalFileNotices::messageFor(LocalFileProblem::unreadable)});
        processEventsFor(std::chrono::milliseconds(100));
        QCOMPARE(bars.size(), 1);
    }
};

QTEST_MAIN(LocalWorkTest)
#include "tst_local_work.moc"
