// The assignment pane offscreen against the fake service: the upload limit, the due date by the
// service's clock, submitting (one onSubmitted, the notice, the cleared draft), handed-in files
// and the text that survives leaving the lesson and a restart.

#include "core/errors/snack_bar.h"
#include "core/network/server_clock.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_label.h"
#include "features/assignments/application/assignment_providers.h"
#include "features/assignments/presentation/assignment_lesson_view.h"
#include "features/auth/domain/auth_state.h"
#include "support/assignments_module.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::assignments;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// The fake service, the pane and the draft store all find their data by this pair, so the fixture
// and the tests have to use the same two values.
const QString kCourse = QStringLiteral("course-1");
const QString kLesson = QStringLiteral("lesson-1");

// A host window with the real pane in it, wired to the fake service. The constructor signs the
// student in and puts the draft store in place, then open() builds the pane. Tests act on the pane
// and check the other side through module(), snack(), store and the submitted counter.
struct Fixture {
    explicit Fixture(const QString &draftFolder = {})
    {
        // The server clock is shared by the whole process. It is reset here and again in the
        // destructor, so the time one test observes can't decide the due date in another.
        ServerClock::resetForTests();
        assignment.courseId = kCourse;
        assignment.lessonId = kLesson;
        assignment.title = "Case study";
        module().addAssignment(assignment);
        app.storeSession(app.student());
        app.authState();
        // A test that needs drafts to outlive the fixture passes its own folder. The others get
        // one that goes away with the fixture.
        folder = draftFolder.isEmpty() ? ownFolder.path() : draftFolder;
        store = std::make_shared<AssignmentTextDraftStore>([this] { return folder; }, nullptr, false);
        // The override has to come before the first open(), so that the pane, the draft provider
        // and the test all work on this one store. Otherwise flushing it would say nothing about
        // the pane's drafts.
        app.container->overrideWithValue(assignmentTextDraftStoreProvider, store);
        host.resize(900, 900);
        host.show();
    }
    ~Fixture()
    {
        // The pane goes first, while the container and the host it was given still exist. Only
        // then are the drafts flushed, so that the file has what the pane left when the next
        // fixture opens the same folder.
        delete pane;
        test::await(store->flush());
        ServerClock::resetForTests();
    }

    AssignmentsModule &module() { return *app.service.module<AssignmentsModule>(); }
    // Opens the lesson, replacing a pane that is already open. The container and the store stay,
    // so a second call acts as leaving the lesson and coming back in the same session.
    AssignmentLessonView *open(AssignmentLessonContent content = {})
    {
        if (content.title.isEmpty()) {
            content.title = "Case study";
        }
        // The first time the pointer is null, and deleting null does nothing. Deleting the pane
        // also takes it out of the host, so no old pane stays behind the new one.
        delete pane;
        // The callback counts how often the pane reports a submission, which lets the tests tell
        // one report from none or two.
        pane = new AssignmentLessonView(*app.container, kCourse, kLesson, content, [this] { ++submitted; }, &host);
        pane->resize(host.size());
        pane->show();
        return pane;
    }
    QString fileOf(qint64 size, const QString &name = QStringLiteral("brief.pdf"))
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.resize(size);
        }
        return path;
    }
    QString snack()
    {
        // There may be no snack bar at all. The empty string then lets a test compare against
        // "nothing shown" without a null check.
        AppSnackBar *bar = SnackBarHost::of(host).current();
        return bar ? bar->text() : QString();
    }
    // Submitting uses the same path with POST, so the method is what keeps these reads apart from
    // the submits.
    int listReads() const { return app.service.count("GET", AssignmentsModule::submissionsPath(kCourse, kLesson)); }

    FakePlatformServices platform;
    TestApp app;
    FakeAssignment assignment;
    QTemporaryDir ownFolder;
    QTemporaryDir files;
    QString folder;
    std::shared_ptr<AssignmentTextDraftStore> store;
    QWidget host;
    // A QPointer clears itself when the pane is deleted, so it can't be left pointing at a pane
    // that is gone.
    QPointer<AssignmentLessonView> pane;
    int submitted = 0;
};

} // namespace

class AssignmentPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theUploadLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        // The limit is 25 × 1024 × 1024 = 26,214,400 bytes, and a file of exactly that size is
        // still taken. The casts are needed because a cell's type has to match its column's type
        // exactly.
        QTest::newRow("26,214,400 bytes") << qint64(26214400) << true;
        QTest::newRow("26,214,401 bytes") << qint64(26214401) << false;
    }

    void theUploadLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        Fixture f;
        f.open();
        // A valid file is picked first, so that the refusal below can be seen to keep it instead
        // of leaving the form empty.
        const QString earlier = f.fileOf(10, "notes.txt");
        f.platform.filePicker->answerFiles({earlier});
        await(f.pane->pickFile());
        QCOMPARE(f.pane->pickedFile(), QFileInfo(earlier).absoluteFilePath());
        QCOMPARE(f.platform.filePicker->openRequests().last().nameFilters,
                 QStringList{"Assignment files (*.pdf *.doc *.docx *.pptx *.zip *.txt *.png *.jpg *.jpeg)"});
        const QString path = f.fileOf(size);
        f.platform.filePicker->answerFiles({path});
        await(f.pane->pickFile());
        if (taken) {
            QCOMPARE(f.pane->pickedFile(), QFileInfo(path).absoluteFilePath());
            // A pick that succeeds leaves no message on the form.
            QCOMPARE(f.pane->formMessage(), QString());
        } else {
            QCOMPARE(f.pane->formMessage(), "This file exceeds the 25 MB upload limit.");
            QCOMPARE(f.pane->pickedFile(), QFileInfo(earlier).absoluteFilePath());
        }
        // A cancelled pick changes nothing.
        await(f.pane->pickFile());
        QVERIFY(f.pane->pickedFile().has_value());
    }

    // A picker may let any file through: the type is checked after the pick, whatever the case of
    // its extension, and a refused type keeps the earlier pick.
    void theFileTypeIsCheckedAfterThePick_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("pdf") << "brief.pdf" << true;
        QTest::newRow("upper case") << "Report.PDF" << true;
        QTest::newRow("mixed case") << "photo.JpEg" << true;
        // What counts is the part after the last dot: "final.v2.docx" is a docx, while
        // "brief.pdf.exe" further down is an exe despite the allowed type inside its name.
        QTest::newRow("two dots") << "final.v2.docx" << true;
        QTest::newRow("a program") << "setup.exe" << false;
        QTest::newRow("an allowed type inside the name") << "brief.pdf.exe" << false;
        QTest::newRow("a tarball") << "work.tar.gz" << false;
        QTest::newRow("no extension") << "README" << false;
    }

    void theFileTypeIsCheckedAfterThePick()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        Fixture f;
        f.open();
        const QString earlier = f.fileOf(10, "notes.txt");
        f.platform.filePicker->answerFiles({earlier});
        await(f.pane->pickFile());
        // Ten bytes is far below the upload limit, so only the name can cause a refusal here.
        const QString path = f.fileOf(10, name);
        f.platform.filePicker->answerFiles({path});
        await(f.pane->pickFile());
        if (taken) {
            QCOMPARE(f.pane->pickedFile(), QFileInfo(path).absoluteFilePath());
            QCOMPARE(f.pane->formMessage(), QString());
        } else {
            QCOMPARE(f.pane->formMessage(), "This type of file can't be attached. Choose a pdf, doc, docx, pptx, zip, "
                                            "txt, png, jpg or jpeg file.");
            QCOMPARE(f.pane->pickedFile(), QFileInfo(earlier).absoluteFilePath());
        }
    }

    // The service's clock decides, even while the computer's clock is earlier.
    void pastDueByTheServersClock_data()
    {
        QTest::addColumn<bool>("lateAllowed");
        QTest::newRow("late submissions refused") << false;
        QTest::newRow("late submissions allowed") << true;
    }

    void pastDueByTheServersClock()
    {
        QFETCH(bool, lateAllowed);
        Fixture f;
        const QDateTime local = QDateTime::currentDateTimeUtc();
        // The clock is fed a Date header one hour ahead of the computer. With the due time 30
        // minutes ahead, the computer sees half an hour left and the service sees it as half an
        // hour past.
        ServerClock::observe(QString::fromLatin1(DateHeader::format(local.addSecs(3600), HttpDateForm::ImfFixdate)));
        AssignmentLessonContent content;
        content.dueAt = local.addSecs(1800);
        content.allowLateSubmission = lateAllowed;
        // The content is what the pane knows and the fake has its own record. Both get the same
        // due time and the same rule, so that the pane and the service judge the submission alike.
        f.module().assignment(kCourse, kLesson)->dueAt = content.dueAt;
        f.module().assignment(kCourse, kLesson)->allowLateSubmission = lateAllowed;
        f.open(content);
        // isVisibleTo asks whether the text would show if the pane did, so the answer doesn't
        // depend on the state of the window.
        QCOMPARE(f.pane->pastDueText()->isVisibleTo(f.pane), !lateAllowed);
        QCOMPARE(f.pane->isBlocked(), !lateAllowed);
        QCOMPARE(f.pane->textField()->isEnabled(), lateAllowed);
        QCOMPARE(f.pane->attachButton()->isEnabled(), lateAllowed);
        QCOMPARE(f.pane->submitButton()->hasAction(), lateAllowed);
        if (!lateAllowed) {
            // The button has no action here, so the call goes to submit() directly. It has to come
            // to an end even though the form is blocked.
            await(f.pane->submit());
            return;
        }
        f.pane->textField()->setPlainText("Late but allowed");
        await(f.pane->submit());
        QCOMPARE(f.submitted, 1);
        // The entry appears only once the list has been read again after the submit, so the
        // compare has to retry.
        QTRY_COMPARE(f.pane->historyEntries().size(), 1);
        // A submission after the due time shows "Late" in the history.
        f.module().setSubmissions(f.app.student().id, kCourse, kLesson,
                                  QJsonArray{AssignmentsModule::submission("s-late", "SUBMITTED", local.addSecs(3600)),
                                             AssignmentsModule::submission("s-early", "SUBMITTED", local)});
        // Changing the fake's records doesn't tell the client. Invalidating the provider makes the
        // pane read the list again, and the count going from 1 to 2 shows that the new list has
        // arrived.
        f.app.container->invalidate(assignmentSubmissionsProvider(CourseLessonKey{kCourse, kLesson}));
        QTRY_COMPARE(f.pane->historyEntries().size(), 2);
        // The first entry was handed in 60 minutes from now and the due time is 30 minutes from
        // now, so it is late. The second was handed in now and must not have the label.
        QVERIFY(f.pane->historyEntries().at(0)->findChild<QLabel *>("assignment-late"));
        QVERIFY(!f.pane->historyEntries().at(1)->findChild<QLabel *>("assignment-late"));
        // In a tall window the entries keep to their own height, one under the other, and the
        // pills to their text's height beside the taller date.
        f.host.resize(900, 1200);
        f.pane->resize(f.host.size());
        f.host.show();
        // Sizes and positions are settled by the layout once the window is really up, so the
        // geometry is read only after it has been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&f.host));
        const QList<QWidget *> entries = f.pane->historyEntries();
        QTRY_COMPARE(entries.at(0)->height(), entries.at(0)->sizeHint().height());
        // QRect::bottom() is the last row inside the rectangle. An entry at 0 with a height of 60
        // has its bottom at 59, so a neighbour directly below at 60 gives 1. The limit of 2 leaves
        // room for one pixel between them.
        QVERIFY(entries.at(1)->y() - entries.at(0)->geometry().bottom() <= 2);
        for (const char *name : {"assignment-late", "assignment-status"}) {
            const QLabel *pill = entries.at(0)->findChild<QLabel *>(name);
            QCOMPARE(pill->height(), pill->sizeHint().height());
            // Both centres are in the parent's coordinates. One pixel of difference is allowed,
            // because halving whole-number heights can round either way.
            QVERIFY(qAbs(pill->geometry().center().y() - pill->parentWidget()->rect().center().y()) <= 1);
        }
    }

    // Follows one submission from the click to its traces: the request, the notice, the field, the
    // draft in memory and on disk, and the history.
    void submittingReportsOnce()
    {
        Fixture f;
        f.open();
        // The empty history shows that the first read has finished. Counting before that could
        // take the opening read for the one that follows the submit.
        QTRY_VERIFY(f.pane->findChild<QWidget *>("assignment-history-empty"));
        const int readsBefore = f.listReads();
        f.pane->textField()->setPlainText("  My analysis  ");
        // The draft has to be in the file before the submit. Otherwise an empty file at the end
        // would not show that anything was cleared.
        await(f.store->flush());
        QVERIFY(QFile::exists(QDir(f.folder).filePath("assignment-text-drafts.json")));
        f.pane->submitButton()->click();
        QTRY_COMPARE(f.submitted, 1);
        QCOMPARE(f.module().lastParts().size(), 1);
        // The spaces around the text are removed before it is sent.
        QCOMPARE(f.module().lastParts().at(0).body, QByteArray("My analysis"));
        QCOMPARE(f.snack(), "Submission received.");
        QCOMPARE(f.pane->textField()->toPlainText(), QString());
        // The draft in memory has to be cleared as well as the field, or opening the lesson again
        // would bring back text that was already handed in.
        QCOMPARE(f.app.container->read(assignmentTextDraftProvider(CourseLessonKey{kCourse, kLesson})), QString());
        // Exactly one new read is expected after a submit, enough to bring the new entry into the
        // history.
        QTRY_COMPARE(f.listReads(), readsBefore + 1);
        QTRY_COMPARE(f.pane->historyEntries().size(), 1);
        // The cleared draft reaches the file with the store's next write (200 ms after the
        // change): wait for that write rather than for the time.
        await(f.store->flush());
        QFile file(QDir(f.folder).filePath("assignment-text-drafts.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{}"));
        // The retrying compare above stops as soon as the counter reaches 1. Running the event
        // loop for another 50 ms gives a second report time to show up.
        test::processEventsFor(50ms);
        QCOMPARE(f.submitted, 1);
    }

    void whatTheFormRefuses()
    {
        Fixture f;
        f.open();
        // Spaces alone count as no answer, so without a file there is nothing to send.
        f.pane->textField()->setPlainText("   ");
        await(f.pane->submit());
        QCOMPARE(f.pane->formMessage(), "Attach a file and/or write a text response first.");
        // With a file the blank text is left out.
        f.pane->takePickedFile(f.fileOf(100));
        await(f.pane->submit());
        QCOMPARE(f.submitted, 1);
        QStringList names;
        for (const FormPart &part : f.module().lastParts()) {
            names << part.name;
        }
        // The blank text is still in the field, but the form has only the file part. An empty
        // response is not sent along.
        QCOMPARE(names, QStringList{"file"});
    }

    void aFileDeletedBeforeSubmitting()
    {
        Fixture f;
        f.open();
        const QString path = f.fileOf(100);
        f.pane->takePickedFile(path);
        // The file goes missing after it was picked, so the check made at the time of the pick
        // can't catch it. It has to be found when the form is sent.
        QFile::remove(path);
        await(f.pane->submit());
        QCOMPARE(f.submitted, 0);
        QCOMPARE(f.pane->formMessage(), "The attached file could not be read. Attach it again.");
        // The pick is dropped, since another try with the same path would fail again. The form
        // also leaves its submitting state, so that the student can attach a file and go on.
        QVERIFY(!f.pane->pickedFile());
        QVERIFY(!f.pane->isSubmitting());
    }

    void aRefusalOfTheServiceIsShown()
    {
        Fixture f;
        f.open();
        f.module().script(AssignmentsModule::Route::submit,
                          FakeProviderService::failure(409, "ASSIGNMENT_ALREADY_SUBMITTED", "Already"));
        f.pane->textField()->setPlainText("Again");
        await(f.pane->submit());
        QCOMPARE(f.snack(), "This assignment has already been submitted. Wait for your instructor to request a "
                            "resubmission.");
        // A refused submission keeps the typed text. Clearing it belongs to success only,
        // otherwise the student would lose the answer.
        QCOMPARE(f.pane->textField()->toPlainText(), "Again");
        QCOMPARE(f.submitted, 0);
    }

    void handedInFiles_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a web address") << "https://files.halvora.example/a.pdf" << true;
        QTest::newRow("a local path") << "file:///home/student/a.pdf" << false;
        QTest::newRow("a script") << "javascript:alert(1)" << false;
    }

    void handedInFiles()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        Fixture f;
        // The record is set before the pane opens, so its first read already has the file and the
        // grade.
        f.module().setSubmissions(f.app.student().id, kCourse, kLesson,
                                  QJsonArray{AssignmentsModule::submission("s1", "GRADED", QDateTime::currentDateTimeUtc(),
                                                                           QJsonValue(), address, "a.pdf",
                                                                           QJsonArray{AssignmentsModule::grade(
                                                                               42, "Fine", QDateTime::currentDateTimeUtc())})});
        f.open();
        QTRY_COMPARE(f.pane->historyEntries().size(), 1);
        // The lesson was opened without a maximum score, so the grade shows as the bare number.
        QCOMPARE(styledTextOf(f.pane->historyEntries().at(0)->findChild<QLabel *>("assignment-grade")), "42");
        // The entry has its link whatever the address is. The decision is made on the click: a web
        // address goes to the launcher, while the others never reach it and give the notice
        // instead.
        f.pane->historyEntries().at(0)->findChild<QPushButton *>("assignment-file-link")->click();
        QCOMPARE(f.platform.urlLauncher->opened.size(), opens ? 1 : 0);
        QCOMPARE(f.snack(), opens ? QString() : QStringLiteral("Could not open this file."));
    }

    // Typed text comes back from memory in the same session, and from the draft file after a
    // restart.
    void theTextSurvives()
    {
        // Declared outside the inner block, so the folder and its draft file are still there when
        // the first fixture is gone.
        QTemporaryDir folder;
        {
            Fixture f(folder.path());
            f.open();
            f.pane->textField()->setPlainText("Half a brief");
            f.open();
            // The text is compared at once, without retrying: within a session it has to be in the
            // field as soon as the new pane is built.
            QCOMPARE(f.pane->textField()->toPlainText(), "Half a brief");
        }
        Fixture restarted(folder.path());
        restarted.open();
        // The second fixture starts with nothing in memory and finds the text that the first one
        // flushed when it was destroyed. Reading the file takes a turn of the event loop, so the
        // compare retries.
        QTRY_COMPARE(restarted.pane->textField()->toPlainText(), "Half a brief");
    }
};

// The pane is made of widgets, so this test needs the full application object, unlike the data
// test.
QTEST_MAIN(AssignmentPaneTest)
#include "tst_assignment_pane.moc"
