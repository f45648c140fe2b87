// The lesson editor against the fake service: the new-lesson frame and the dirty rule (the kind
// switched and back, the strategy), the bodies of create and edit, restore, a failed fetch and a
// failed save, document uploads (failure keeps the old document, Save waits for the upload), the
// HTML import table, the due date with a dismissed time, the preview notices, and the PDF preview
// and its watermark.

#include "core/documents/document_viewer_library.h"
#include "core/pdf/pdf_byte_range.h"
#include "core/errors/snack_bar.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/select_field.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/courses/presentation/lesson_editor_dialog.h"
#include "features/administration/courses/presentation/lesson_previews.h"
#include "features/administration/courses/presentation/strategy_picker.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/domain/auth_state.h"
#include "features/course_content/application/course_content_providers.h"
#include "support/await.h"
#include "support/course_content_module.h"
#include "support/documents_module.h"
#include "support/fake_file_picker.h"
#include "support/fake_platform_services.h"
#include "support/test_app.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vardek;
using namespace vardek::admin_courses;
using Field = LessonTextField;

namespace {

// A dialog opened from this one may sit below it in the object tree, so a button counts if its
// nearest route is this one and it would show with it. The labels come in the order of the object
// tree, which the tests compare as well.
QStringList buttonLabels(AppModalRoute *route)
{
    QStringList labels;
    for (AppButton *button : route->findChildren<AppButton *>()) {
        if (AppModalRoute::of(button) == route && button->isVisibleTo(route)) {
            labels.append(button->label());
        }
    }
    return labels;
}

// Presses the first button with this label that belongs to the route itself, not to a dialog
// nested in it. When there is none it returns without a failure, and the test's next wait is what
// reports the missing effect.
void pressIn(AppModalRoute *route, const QString &label)
{
    for (AppButton *button : route->findChildren<AppButton *>()) {
        if (AppModalRoute::of(button) == route && button->label() == label) {
            button->click();
            return;
        }
    }
}

// A page viewer that records what it was made with and the painters it was given.
class FakeSecureView final : public SecureDocumentView {
public:
    using SecureDocumentView::SecureDocumentView;
    // One entry for each call, holding the number of painters it passed. The last entry is
    // therefore what the view paints now, and the length tells how often it was set.
    QList<int> painterCounts;
    void setPagePainters(QList<DocumentPagePainter> painters) override { painterCounts << int(painters.size()); }
};

// Stands in for the real viewers and keeps the options each was asked for. The tests then call the
// callbacks in those options themselves, such as authHeaders and onFullscreenChanged, as a viewer
// would. A test declares the factory before its screen, since the library given to the container
// holds its plain address.
class FakeViewerFactory final : public DocumentViewerFactory {
public:
    QList<DocumentViewerOptions> annotated;
    QList<SecureDocumentOptions> secure;
    QList<FakeSecureView *> secureViews;
    DocumentViewerView *createViewer(state::Container &, DocumentViewerOptions options, QWidget *) override
    {
        annotated << options;
        // No annotating viewer is built, so the preview screen has to cope with a null view.
        return nullptr;
    }
    SecureDocumentView *createSecureViewer(SecureDocumentOptions options, QWidget *parent) override
    {
        secure << options;
        // The parent widget owns the view; the list keeps plain pointers that are good as long as
        // that parent lives.
        secureViews << new FakeSecureView(parent);
        return secureViews.last();
    }
};

} // namespace

// Most tests open the dialog with showLessonEditorDialog, take the form from it through formIn and
// drive its fields directly. The returned task ends when the dialog closes, so awaiting it is the
// check that a save closed the dialog. isBarrierDismissible() is how the tests read the dirty
// rule: a clean form may be dismissed by a click outside, an edited one may not. What was sent is
// read from the service's requests.
class LessonEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestApp> app_;
    std::unique_ptr<test::FakePlatformServices> platform_;
    std::unique_ptr<QWidget> window_;
    // Owned by the service inside app_; init() sets it anew with each app, and it must not be used
    // after the app is gone.
    test::DocumentsModule *documents_ = nullptr;
    // One folder for the whole run, removed with the test object. Rows may write the same name
    // again, because writeFile replaces the content.
    QTemporaryDir files_;
    // Maps a lesson's id to the id of its link in section s1. The edit requests address the link,
    // not the lesson.
    QHash<QString, QString> links_;

    state::Container &container() { return *app_->container; }
    // The bar of the window, or of an open dialog's window.
    QString snackBarText() const
    {
        QList<QWidget *> windows{window_.get()};
        // Dialogs are top-level windows with a bar of their own. The main window is asked first,
        // then the visible dialogs, and the first bar found gives the text; an empty string means
        // none is showing.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppModalRoute *>(widget) && widget->isVisible()) {
                windows.append(widget);
            }
        }
        for (QWidget *window : windows) {
            if (const AppSnackBar *bar = SnackBarHost::of(*window).current()) {
                return bar->text();
            }
        }
        return QString();
    }
    LessonEditorForm *formIn(const QString &title)
    {
        // On a timeout QTRY_VERIFY leaves with a bare return, which this function with its return
        // value does not allow, so the wait runs inside a lambda. The failure is recorded there,
        // and the lines below then give null or the form.
        [&] { QTRY_VERIFY(test::openDialogRoute(title) && test::openDialogRoute(title)->findChild<LessonEditorForm *>()); }();
        AppModalRoute *route = test::openDialogRoute(title);
        return route ? route->findChild<LessonEditorForm *>() : nullptr;
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // WriteOnly empties an existing file first. The local QFile closes when the function ends,
        // so the bytes are on disk before the caller hands the path to the picker.
        const QString path = files_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // Builds the row that a lesson list would hand to the editor. It carries the title and the
    // usage count but none of the stored content, so values such as the time limit must come from
    // the editor's own fetch. The lesson has to exist in the fake content, since its title is read
    // from there.
    SectionLesson linkTo(const QString &lessonId, qint64 usage)
    {
        const auto lesson = app_->courseContent().lesson(lessonId);
        return SectionLesson{.id = links_.value(lessonId),
                             .lessonId = lessonId,
                             .lesson = AdminLesson{.id = lessonId, .title = lesson->title, .usageCount = usage}};
    }
    QJsonObject lastBody(const QByteArray &method, const QString &pathPart) const
    {
        const auto requests = app_->service.server().requests();
        // Walks backwards to get the newest match. Without a match the empty object makes the
        // caller's comparison fail.
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->method == method && it->path.contains(pathPart)) {
                return QJsonDocument::fromJson(it->body).object();
            }
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        setShouldReduceMotion(true);
        // A failure here stops the run before the first test, which is better than upload and
        // import tests failing on files that could not be written.
        QVERIFY(files_.isValid());
    }

    void init()
    {
        platform_ = std::make_unique<test::FakePlatformServices>();
        app_ = std::make_unique<test::TestApp>();
        documents_ = &app_->service.addModule<test::DocumentsModule>();
        auto &content = app_->courseContent();
        content.addSection({.id = "s1", .title = "Bones"});
        content.linkSection("course-1", "s1");
        // The stored page size of 25 is chosen on purpose: the editor shows it as 10 and sends 10,
        // as the edit test checks.
        content.addLesson({.id = "quiz-1",
                           .title = "Bones quiz",
                           .type = "QUIZ",
                           .content = QJsonObject{{"questionsPerPage", 25}, {"allowCheck", false}, {"timeLimitSeconds", 600}}});
        links_["quiz-1"] = content.linkLesson("s1", "quiz-1");
        // old-key is the document that the upload tests expect to survive a refused upload.
        content.addLesson({.id = "pdf-1", .title = "Reading", .type = "PDF",
                           .content = QJsonObject{{"documentObjectKey", "old-key"}, {"allowShare", false}}});
        links_["pdf-1"] = content.linkLesson("s1", "pdf-1");
        app_->storeSession(app_->admin());
        app_->authState();
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 800);
        window_->show();
    }
    void cleanup()
    {
        // Several tests end with their dialog still open, for example after a failed save. These
        // are top-level windows working on the app's container, so they are closed before the
        // window and the app go.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *route = qobject_cast<AppModalRoute *>(widget)) {
                route->closeWith();
            }
        }
        window_.reset();
        app_.reset();
        platform_.reset();
    }

    void aNewLessonStartsCleanAndFollowsItsInput()
    {
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1");
        LessonEditorForm *form = formIn("Add lesson");
        QVERIFY(form);
        AppModalRoute *route = test::openDialogRoute("Add lesson");
        // A new lesson starts as a video, and the panel of that kind alone should be in view.
        QCOMPARE(form->typeSelect()->value().toInt(), int(LessonType::video));
        QVERIFY(form->kindPanel(LessonType::video)->isVisibleTo(form));
        QVERIFY(!form->kindPanel(LessonType::quiz)->isVisibleTo(form));
        // There is no history before the first save, so the form does not create the button at
        // all.
        QVERIFY(!form->historyButton());
        QCOMPARE(buttonLabels(route), (QStringList{"Cancel", "Create lesson"}));
        QVERIFY(route->isBarrierDismissible());

        // A kind switched and back is clean again; a quiz value typed meanwhile stays in its field.
        form->chooseType(LessonType::quiz);
        QVERIFY(!route->isBarrierDismissible());
        QVERIFY(form->kindPanel(LessonType::quiz)->isVisibleTo(form));
        form->chooseType(LessonType::video);
        QVERIFY(route->isBarrierDismissible());
        form->field(Field::title)->lineEdit()->setText("Intro");
        QVERIFY(!route->isBarrierDismissible());
        // Clean is decided by comparing the values with the starting ones, not by remembering that
        // a field was touched; emptying the title again is enough.
        form->field(Field::title)->lineEdit()->setText("");
        QVERIFY(route->isBarrierDismissible());
        // A switch counts, and turning it back is clean.
        form->allowLateSwitch()->setChecked(true);
        QVERIFY(!route->isBarrierDismissible());
        form->allowLateSwitch()->setChecked(false);
        QVERIFY(route->isBarrierDismissible());

        // Validation: nothing is sent.
        form->field(Field::title)->lineEdit()->setText("   ");
        form->field(Field::playerUrl)->lineEdit()->setText("ftp://player.example/v/1");
        form->submit();
        // The errors are read straight after submit() without a wait, so validation has to set
        // them before anything asynchronous begins.
        QCOMPARE(form->field(Field::title)->error(), std::optional<QString>("Title is required"));
        QCOMPARE(form->field(Field::playerUrl)->error(), std::optional<QString>("Enter a valid URL"));

        // Create: the body in the documented order, the list refreshed, the dialog closed.
        form->field(Field::title)->lineEdit()->setText("  Intro  ");
        form->field(Field::playerUrl)->lineEdit()->setText(" https://player.example/v/42 ");
        // The texts go out trimmed and the duration as a number: "+90" is sent as 90.
        form->field(Field::duration)->lineEdit()->setText("+90");
        form->submit();
        // Ends when the dialog has closed, which happens after the create succeeded. The request
        // list is read afterwards.
        test::await(std::move(closed));
        const auto requests = app_->service.server().requests();
        const auto create = std::find_if(requests.crbegin(), requests.crend(),
                                         [](const auto &r) { return r.method == "POST" && r.path.endsWith("/sections/s1/lessons"); });
        QVERIFY(create != requests.crend());
        // Compared as raw bytes because the order of the keys matters here. QJsonObject sorts its
        // keys, so a parsed body could not show that title comes before type and type before
        // video. Fields left empty do not appear in the body.
        QCOMPARE(create->body, QByteArray("{\"lesson\":{\"title\":\"Intro\",\"type\":\"VIDEO\",\"video\":{\"playerUrl\":\"https://player.example/v/42\",\"durationSeconds\":90}}}"));
        QTRY_COMPARE(snackBarText(), QString("Lesson created."));
    }

    // The strategy is a choice only for a lesson used more than once. With a usage of one there is
    // no picker and UPDATE_ALL is sent; with two the picker starts at UPDATE_ALL, and COPY has to
    // be chosen.
    void editingReadsStoredValuesAndSendsTheStrategy_data()
    {
        QTest::addColumn<qint64>("usage");
        QTest::addColumn<bool>("chooseCopy");
        QTest::addColumn<QString>("strategy");
        QTest::newRow("used once") << qint64(1) << false << "UPDATE_ALL";
        QTest::newRow("shared, update all") << qint64(2) << false << "UPDATE_ALL";
        QTest::newRow("shared, copy") << qint64(2) << true << "COPY";
    }
    void editingReadsStoredValuesAndSendsTheStrategy()
    {
        QFETCH(qint64, usage);
        QFETCH(bool, chooseCopy);
        QFETCH(QString, strategy);
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1", linkTo("quiz-1", usage));
        LessonEditorForm *form = formIn("Edit lesson");
        QVERIFY(form);
        AppModalRoute *route = test::openDialogRoute("Edit lesson");
        // The kind is fixed once a lesson exists, so the edit form has no select for it.
        QVERIFY(!form->typeSelect());
        QVERIFY(form->historyButton());
        QCOMPARE(form->saveButton()->label(), QString("Save lesson"));
        QCOMPARE(form->questionsPerPageSelect()->value().toInt(), 10);
        QVERIFY(!form->allowCheckSwitch()->isChecked());
        QCOMPARE(form->field(Field::timeLimit)->text(), QString("600"));
        QCOMPARE(form->strategyPicker() != nullptr, usage > 1);
        QVERIFY(route->isBarrierDismissible());
        if (chooseCopy) {
            form->strategyPicker()->copyButton()->click();
            // Choosing the copy counts as an edit by itself, with each field still at its stored
            // value.
            QVERIFY(!route->isBarrierDismissible());
        }
        // In the rows without a copy nothing has been changed, and the save is sent all the same.
        form->submit();
        test::await(std::move(closed));
        const QJsonObject body = lastBody("PATCH", "/sections/s1/lessons/" + links_.value("quiz-1"));
        QCOMPARE(body.value("strategy").toString(), strategy);
        // Both sides pass through QJsonObject, so key order plays no part here, unlike in the
        // create test. The title stands twice, on the lesson and inside the quiz, and the two
        // shuffle flags are sent as false although the stored content does not name them.
        QCOMPARE(QJsonDocument(body.value("content").toObject()).toJson(QJsonDocument::Compact),
                 QJsonDocument(QJsonObject{{"title", "Bones quiz"},
                                           {"quiz", QJsonObject{{"title", "Bones quiz"},
                                                                {"timeLimitSeconds", 600},
                                                                {"questionsPerPage", 10},
                                                                {"allowCheck", false},
                                                                {"shuffleQuestions", false},
                                                                {"shuffleAnswers", false}}}})
                     .toJson(QJsonDocument::Compact));
        QTRY_COMPARE(snackBarText(), QString("Lesson saved."));
    }

    void aFailedFetchOffersOnlyClose()
    {
        // The link points to a lesson the service does not have, so the editor's fetch fails
        // before there is a form to show.
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1",
                                             SectionLesson{.id = "link-x", .lessonId = "missing"});
        // The dialog's existence is tested first in the same condition, so findChild is not called
        // on null while the dialog is still opening.
        QTRY_VERIFY(test::openDialogRoute("Edit lesson") && test::openDialogRoute("Edit lesson")->findChild<QLabel *>("lesson-editor-error"));
        AppModalRoute *route = test::openDialogRoute("Edit lesson");
        QCOMPARE(route->findChild<QLabel *>("lesson-editor-error")->text(), QString("Lesson not found."));
        // Without a loaded lesson there is nothing that could be saved, so no save button may be
        // offered.
        QCOMPARE(buttonLabels(route), QStringList{"Close"});
        pressIn(route, "Close");
        test::await(std::move(closed));
    }

    void aFailedSaveKeepsTheInput()
    {
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1", linkTo("quiz-1", 1));
        LessonEditorForm *form = formIn("Edit lesson");
        // Only the PATCH is scripted to fail; the fetch that fills the form is a different request
        // and is not touched.
        app_->service.script("PATCH", "/sections/s1/lessons/" + links_.value("quiz-1"),
                             test::FakeProviderService::failure(500, "INTERNAL_ERROR", "Saving failed."));
        form->field(Field::title)->lineEdit()->setText("Bones quiz 2");
        // Awaits submit() instead of the dialog's task, because the dialog must not close here and
        // that task would not end.
        test::await(form->submit());
        QVERIFY(test::openDialogRoute("Edit lesson"));
        QCOMPARE(form->field(Field::title)->text(), QString("Bones quiz 2"));
        QVERIFY(!test::openDialogRoute("Edit lesson")->isBarrierDismissible());
        // Both buttons come back after the failure, so the user can try again or give up.
        QVERIFY(form->saveButton()->isEnabled());
        QVERIFY(form->cancelButton()->isEnabled());
        // Asks for the bar from the form, so the notice must appear in the dialog's window and not
        // behind it.
        const AppSnackBar *bar = SnackBarHost::of(*form).current();
        QVERIFY(bar && !bar->text().isEmpty());
    }

    void restoreFillsTheFormAndStaysOpenAndClean()
    {
        // The old revision names a page size of 2 and no attempt limit. The restore therefore has
        // to change one field, and to empty another that the test fills below.
        const QString revision = app_->courseContent().addLessonRevision(
            "quiz-1", "Bones quiz (old)", QJsonObject{{"questionsPerPage", 2}, {"shuffleAnswers", true}});
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1", linkTo("quiz-1", 1));
        LessonEditorForm *form = formIn("Edit lesson");
        // An unsaved edit made before the restore. It must be gone afterwards: the restore
        // replaces the whole form and does not merge into it.
        form->field(Field::maxAttempts)->lineEdit()->setText("3");
        // The task stays open across the history list and its confirmation, so it is kept and
        // awaited after both dialogs have been answered.
        auto history = form->openHistory();
        QTRY_VERIFY(test::openDialogRoute("History") && test::openDialogRoute("History")->findChild<QWidget *>("revisionRow"));
        pressIn(test::openDialogRoute("History"), "Restore");
        QTRY_VERIFY(test::openDialogRoute("Restore this version?"));
        // Two open dialogs now have a button named "Restore"; looking the route up by its title
        // picks the confirmation.
        pressIn(test::openDialogRoute("Restore this version?"), "Restore");
        test::await(std::move(history));
        QCOMPARE(app_->service.last("POST", "/lessons/:id/revisions/:revisionId/restore")->param("revisionId"), revision);
        QCOMPARE(form->field(Field::title)->text(), QString("Bones quiz (old)"));
        QCOMPARE(form->questionsPerPageSelect()->value().toInt(), 2);
        QVERIFY(form->shuffleAnswersSwitch()->isChecked());
        QCOMPARE(form->field(Field::maxAttempts)->text(), QString());
        QVERIFY(test::openDialogRoute("Edit lesson"));
        // The restored values become the new starting point. If the form still compared with the
        // values it was opened with, it would count as edited and ask before closing.
        QVERIFY(test::openDialogRoute("Edit lesson")->isBarrierDismissible());
        QTRY_COMPARE(snackBarText(), QString("Lesson restored."));
    }

    void uploadsKeepTheOldDocumentOnFailureAndHoldTheSave()
    {
        const QString pdf = writeFile("notes.pdf", "%PDF-1.4 notes");
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1", linkTo("pdf-1", 1));
        LessonEditorForm *form = formIn("Edit lesson");
        const LessonDocumentBox &box = form->documentBox(LessonType::pdf);
        // The key itself is not shown to the user; until a new file is uploaded the box says that
        // the stored document stays.
        QCOMPARE(box.status->text(), QString("Current document kept"));

        // A refused upload: the stored document stays, the form stays clean.
        documents_->failUploads(test::DocumentsModule::UploadFailure::tooLarge);
        platform_->filePicker->answerFiles({pdf});
        test::await(form->pickDocument());
        QCOMPARE(platform_->filePicker->openRequests().last().nameFilters,
                 QStringList{"Documents (*.pdf *.ppt *.pptx)"});
        QCOMPARE(form->values().documentObjectKey, std::optional<QString>("old-key"));
        QCOMPARE(box.status->text(), QString("Current document kept"));
        QVERIFY(test::openDialogRoute("Edit lesson")->isBarrierDismissible());
        QVERIFY(!form->isUploading());

        // An upload that has not answered yet holds the save.
        documents_->setUploadDelay(std::chrono::milliseconds(400));
        platform_->filePicker->answerFiles({pdf});
        auto slow = form->pickDocument();
        // Waits until the upload has really begun, since submit() has to fall inside it for the
        // check to mean anything.
        QTRY_VERIFY(form->isUploading());
        QVERIFY(!form->saveButton()->isEnabled());
        // Marks where the new requests begin, so that the search below covers the time from the
        // submit to the end of the upload.
        const int before = int(app_->service.server().requests().size());
        test::await(form->submit());
        // The upload ends before the requests are searched. This shows that the save was dropped
        // and not merely put off until the upload finished.
        test::await(std::move(slow));
        for (const auto &request : app_->service.server().requests().mid(before)) {
            QVERIFY(request.method != "PATCH");
        }
        QVERIFY(!form->isUploading());
        QVERIFY(form->saveButton()->isEnabled());
        documents_->setUploadDelay(std::chrono::milliseconds(0));

        // A successful upload: the new key and name, dirty, the stored preview refused.
        platform_->filePicker->answerFiles({pdf});
        test::await(form->pickDocument());
        QCOMPARE(documents_->uploads().last().bytes, QByteArray("%PDF-1.4 notes"));
        QCOMPARE(form->values().documentObjectKey, std::optional<QString>(documents_->uploads().last().objectKey));
        QCOMPARE(box.status->text(), QString("notes.pdf"));
        QVERIFY(!test::openDialogRoute("Edit lesson")->isBarrierDismissible());
        // The stored preview would still show the old document under the lesson, so the form
        // refuses it until the new key has been saved.
        test::await(form->previewPdf());
        QCOMPARE(snackBarText(), QString("Save the lesson to preview the newly uploaded document."));
    }

    void htmlImport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("named");
        QByteArray filler;
        // Lines of 64 bytes until the size is reached, then cut to exactly the limit less 20.
        // Those 20 bytes are left for the tags and the closing letters of the next step.
        while (filler.size() < kHtmlFileByteLimit - 20) {
            filler += QByteArray(63, 'a') + '\n';
        }
        filler.truncate(kHtmlFileByteLimit - 20);
        // The sum comes out at the limit: 6 bytes for the opening tag, the limit less 20 of
        // filler, 7 letters and 7 bytes for the closing tag. Ending in letters also means that
        // trimming cannot shorten the expected text, wherever the filler was cut.
        const QByteArray exact = "<body>" + filler + QByteArray(14 - 7, 'b') + "</body>";
        // The mark in front must not reach the text, the tag is found in upper case and with an
        // attribute, and the line breaks around the paragraph are trimmed away.
        QTest::newRow("bom and attributes") << QByteArray("\xef\xbb\xbf<html><head><title>x</title></head><BODY class='a'>\n<p>Hi</p>\n</BODY></html>")
                                            << "" << "<p>Hi</p>" << true;
        QTest::newRow("exactly the limit") << exact << "" << QString::fromLatin1(filler + QByteArray(7, 'b')) << true;
        QTest::newRow("one byte more") << exact + " " << "HTML file is too large (max 2 MB)." << "typed" << false;
        // The byte e9 is an accented letter in Latin-1, but in UTF-8 it announces further bytes
        // that do not follow. Such a file is refused as a whole, not read with replacement
        // characters.
        QTest::newRow("invalid utf-8") << QByteArray("<body>caf\xe9</body>") << "Something went wrong. Please try again."
                                       << "typed" << false;
        QTest::newRow("white space body") << QByteArray("<body>  \n </body>") << "That HTML file is empty." << "typed" << false;
    }
    void htmlImport()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        QFETCH(QString, body);
        QFETCH(bool, named);
        // Checks the table itself: the row named for the limit must have exactly that size and no
        // other row may. A slip in the sizes would otherwise test the wrong side of the boundary.
        QCOMPARE(bytes.size() == kHtmlFileByteLimit, QByteArray(QTest::currentDataTag()) == "exactly the limit");
        const QString path = writeFile("page.html", bytes);
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1");
        LessonEditorForm *form = formIn("Add lesson");
        form->chooseType(LessonType::text);
        // Text already in the field, so that a refused import can be seen to leave it as it was.
        form->field(Field::bodyHtml)->setText("typed");
        platform_->filePicker->answerFiles({path});
        test::await(form->pickHtmlFile());
        QCOMPARE(form->field(Field::bodyHtml)->text(), body);
        // The name and the body change together: a refused file gives neither.
        QCOMPARE(form->htmlFileName().has_value(), named);
        QCOMPARE(form->htmlFileLabel()->text(), named ? QString("page.html") : QString("No file selected"));
        if (!notice.isEmpty()) {
            QCOMPARE(snackBarText(), notice);
        }
        QVERIFY(!form->isReadingHtml());
        if (named) {
            // "Remove file" forgets the name only.
            QCOMPARE(form->chooseHtmlButton()->label(), QString("Replace"));
            form->removeHtmlFile();
            QCOMPARE(form->htmlFileLabel()->text(), QString("No file selected"));
            QCOMPARE(form->field(Field::bodyHtml)->text(), body);
        }
    }

    void aDismissedTimeGivesTheEndOfTheDay()
    {
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1");
        LessonEditorForm *form = formIn("Add lesson");
        form->chooseType(LessonType::assignment);
        QCOMPARE(form->dueDateButton()->label(), QString("No due date"));
        // One task covers both dialogs, the date and then the time, so it is awaited after the
        // second has been answered.
        auto picking = form->pickDueDate();
        QTRY_VERIFY(test::openDialogRoute("Select date"));
        // Read once and kept, so that the expected value below refers to the same day as the one
        // selected.
        const QDate day = QDate::currentDate().addDays(3);
        test::openDialogRoute("Select date")->findChild<QCalendarWidget *>()->setSelectedDate(day);
        pressIn(test::openDialogRoute("Select date"), "OK");
        QTRY_VERIFY(test::openDialogRoute("Select time"));
        pressIn(test::openDialogRoute("Select time"), "Cancel");
        test::await(std::move(picking));
        // Cancelling the time does not cancel the date: the day is kept and the time becomes 23:59
        // local time.
        QCOMPARE(form->values().dueAt, std::optional<QDateTime>(QDateTime(day, QTime(23, 59))));
        QVERIFY(form->clearDueDateButton()->isVisibleTo(form));
        QVERIFY(!test::openDialogRoute("Add lesson")->isBarrierDismissible());
        form->clearDueDate();
        QCOMPARE(form->values().dueAt, std::nullopt);
        QCOMPARE(form->dueDateButton()->label(), QString("No due date"));
    }

    // The assignment's description grows from 2 to 6 lines with its text, the text body from 6 to
    // 16; beyond that they scroll.
    void multiLineFieldsGrowWithTheirText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("shown");
        const int assignment = int(LessonType::assignment);
        const int text = int(LessonType::text);
        // The columns are the lines put in and the lines shown. Below the minimum the minimum
        // holds, so 0 gives 2; between the bounds the text decides, so 4 gives 4; above them the
        // maximum holds, so 9 gives 6.
        QTest::newRow("description, empty") << assignment << int(Field::assignmentDescription) << 0 << 2;
        QTest::newRow("description, four lines") << assignment << int(Field::assignmentDescription) << 4 << 4;
        QTest::newRow("description, nine lines") << assignment << int(Field::assignmentDescription) << 9 << 6;
        QTest::newRow("body, empty") << text << int(Field::bodyHtml) << 0 << 6;
        QTest::newRow("body, ten lines") << text << int(Field::bodyHtml) << 10 << 10;
        QTest::newRow("body, twenty lines") << text << int(Field::bodyHtml) << 20 << 16;
    }
    void multiLineFieldsGrowWithTheirText()
    {
        QFETCH(int, type);
        QFETCH(int, field);
        QFETCH(int, lines);
        QFETCH(int, shown);
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1");
        LessonEditorForm *form = formIn("Add lesson");
        form->chooseType(LessonType::Value(type));
        admin_shared::AdminTextField *input = form->field(Field(field));
        // Only a field of several lines has a textEdit(), and the measurements below need it.
        QVERIFY(input && input->textEdit());
        QStringList text;
        for (int i = 0; i < lines; ++i) {
            text.append(QString("Line %1").arg(i + 1));
        }
        input->setText(text.join('\n'));
        const int lineHeight = input->textEdit()->fontMetrics().lineSpacing();
        // The height is the shown lines times the font's spacing, plus 16 pixels for the frame
        // around them. At a spacing of 20, nine lines in the description give 6 * 20 + 16 = 136.
        // It is polled because the field may resize after the text was set.
        QTRY_COMPARE(input->textEdit()->height(), lineHeight * shown + 16);
        test::openDialogRoute("Add lesson")->closeWith();
        (void)test::await(std::move(closed));
    }

    void previewsRefuseWhatCannotBeShown()
    {
        auto closed = showLessonEditorDialog(window_.get(), container(), "course-1", "s1");
        LessonEditorForm *form = formIn("Add lesson");
        // The player address is still empty in a new lesson, so no preview opens and a notice
        // tells what is missing.
        test::await(form->previewVideo());
        QCOMPARE(snackBarText(), QString("Enter a valid player URL first."));
        form->chooseType(LessonType::text);
        // Spaces count as no content, as they do for the title.
        form->field(Field::bodyHtml)->setText("   ");
        test::await(form->previewHtml());
        QCOMPARE(snackBarText(), QString("Write some content first."));
        form->chooseType(LessonType::powerPoint);
        // With the title filled in, the missing document is the reason left to refuse the save.
        form->field(Field::title)->lineEdit()->setText("Slides");
        test::await(form->submit());
        QCOMPARE(snackBarText(), QString("Upload a PowerPoint document first."));
        QVERIFY(test::openDialogRoute("Add lesson"));
    }

    // A blank "sourceUrl" reads the lesson's document on the service with the bearer header.
    void thePdfPreviewReadsTheLessonDocument()
    {
        // Declared before the screen, so it is destroyed after it; the container keeps its
        // address.
        FakeViewerFactory factory;
        container().overrideWithValue(documentViewerLibraryProvider, DocumentViewerLibrary{&factory, {}});
        // A sourceUrl of spaces must count as absent. Taken literally it would win over the
        // lesson's own document.
        app_->courseContent().addLesson({.id = "pdf-2", .title = "Blank source", .type = "PDF",
                                         .content = QJsonObject{{"sourceUrl", "   "}, {"documentObjectKey", "k"}}});
        AdminPdfPreviewScreen screen(container(), "course-1", "pdf-2", "Blank source");
        // The viewer is asked for once the lesson has been read, so the test waits for it.
        QTRY_COMPARE(factory.annotated.size(), 1);
        const DocumentViewerOptions options = factory.annotated.first();
        QCOMPARE(options.documentUrl, app_->service.apiBaseUrl().toString() + "/lessons/pdf-2/document");
        QVERIFY(options.adminPreview);
        QCOMPARE(options.courseId, QString("course-1"));
        const PdfHeaders headers = test::await(options.authHeaders());
        QVERIFY(headers.value("Authorization").startsWith("Bearer "));
        QCOMPARE(screen.source()->kind, PdfPreviewSource::Kind::lessonDocument);

        // Full screen hides the app bar and brings it back.
        options.onFullscreenChanged(true);
        QTRY_VERIFY(screen.isFullscreen());
        // isHidden() reads the bar's own flag. The test does not show the screen itself, and
        // isVisible() also depends on the parents being shown.
        QVERIFY(screen.appBar()->isHidden());
        options.onFullscreenChanged(false);
        QTRY_VERIFY(!screen.isFullscreen());
        QVERIFY(!screen.appBar()->isHidden());
    }

    // The preview reads the lesson's document by ranges as the students' reader does: a read
    // refused with 401 (the access token expired on the service) refreshes the session once,
    // through the API client's one refresh, and reads again with the new token, which the next
    // blocks keep.
    void thePdfPreviewReadsAgainAfterARefusedToken()
    {
        FakeViewerFactory factory;
        container().overrideWithValue(documentViewerLibraryProvider, DocumentViewerLibrary{&factory, {}});
        // Three full blocks and a short one of 10 bytes, so the second and third block can be read
        // separately further down.
        QByteArray bytes(3 * PdfRangeBlockCache::kBlockSize + 10, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // The values run through a pattern that repeats after 251 bytes: 0, 31, 62 and so on,
            // with byte 9 giving 279 % 251 = 28. A read from a slightly wrong offset returns other
            // bytes and fails the comparison.
            bytes[i] = static_cast<char>(i * 31 % 251);
        }
        documents_->addStoredDocument("preview-key", [bytes] { return bytes; });
        app_->courseContent().addLesson({.id = "pdf-3", .title = "Handbook", .type = "PDF",
                                         .content = QJsonObject{{"documentObjectKey", "preview-key"}}});
        AdminPdfPreviewScreen screen(container(), "course-1", "pdf-3", "Handbook");
        QTRY_COMPARE(factory.annotated.size(), 1);
        const DocumentViewerOptions options = factory.annotated.first();
        // Uses the address and the header callback that the screen gave its viewer, so the reads
        // go out just as the viewer's would.
        auto reader = PdfAuthorizedRangeSession::create(QUrl(options.documentUrl), options.authHeaders, std::chrono::seconds(10));
        QCOMPARE(test::await(reader->open()), qint64(bytes.size()));
        // Counted after the open, so that the checks below measure just what the expired token
        // causes.
        const int refreshes = app_->service.count("POST", "/auth/refresh");
        app_->service.expireAccessTokens();

        // Shared, because the read fills the buffer asynchronously and has to keep it alive until
        // it has finished.
        auto block = std::make_shared<QByteArray>(16, '\0');
        // Starts at the second block, so the bytes have to be fetched with the expired token; the
        // refused read is repeated out of the test's sight and still delivers its 16 bytes.
        QCOMPARE(test::await(reader->cache().read(block, PdfRangeBlockCache::kBlockSize, 16)), qint64(16));
        QCOMPARE(*block, bytes.mid(PdfRangeBlockCache::kBlockSize, 16));
        QCOMPARE(app_->service.count("POST", "/auth/refresh"), refreshes + 1);
        // The next block goes out with the new token at once.
        const QString path = QStringLiteral("/lessons/:lessonId/document");
        const int readsBefore = app_->service.requests("GET", path).size();
        QCOMPARE(test::await(reader->cache().read(block, 2 * PdfRangeBlockCache::kBlockSize, 16)), qint64(16));
        // One more GET and no more than that: had the reader gone back to the old token, there
        // would be a refused request as well as its repetition.
        QCOMPARE(app_->service.requests("GET", path).size(), readsBefore + 1);
        QCOMPARE(app_->service.count("POST", "/auth/refresh"), refreshes + 1);
        reader->close();
    }

    // Opening the preview's document again (a Retry after a failed read) asks the headers afresh:
    // only a read refused with 401 refreshes the session.
    void aSecondOpenOfThePreviewRefreshesNothing()
    {
        FakeViewerFactory factory;
        container().overrideWithValue(documentViewerLibraryProvider, DocumentViewerLibrary{&factory, {}});
        documents_->addStoredDocument("preview-key", [] { return QByteArray(64, 'x'); });
        app_->courseContent().addLesson({.id = "pdf-4", .title = "Handbook", .type = "PDF",
                                         .content = QJsonObject{{"documentObjectKey", "preview-key"}}});
        AdminPdfPreviewScreen screen(container(), "course-1", "pdf-4", "Handbook");
        QTRY_COMPARE(factory.annotated.size(), 1);
        const DocumentViewerOptions options = factory.annotated.first();
        // Taken after the viewer was created, so that a refresh during the sign-in or the loading
        // would not be counted.
        const int refreshes = app_->service.count("POST", "/auth/refresh");
        const auto first = test::await(options.authHeaders());
        const auto second = test::await(options.authHeaders());
        QVERIFY(first.value("Authorization").startsWith("Bearer "));
        // Equal headers mean the same token both times: asking for them reads the session and does
        // not renew it.
        QCOMPARE(second, first);
        QCOMPARE(app_->service.count("POST", "/auth/refresh"), refreshes);
    }

    // The previews read the older site the app is pointed at (here this test's server on
    // loopback, as in the demo), not the build's hosts: its PDFs open, with its headers.
    void previewsFollowTheConfiguredOlderSite()
    {
        FakeViewerFactory factory;
        container().overrideWithValue(documentViewerLibraryProvider, DocumentViewerLibrary{&factory, {}});
        QUrl root = app_->service.server().baseUrl();
        root.setPath("/");
        // Set before the screens are built. Both hosts name this machine, under two different
        // spellings, so the video host and the PDF host can still be told apart.
        container().overrideWithValue(course_content::legacySiteProvider,
                                      course_content::LegacySite{.root = root, .videoHost = "localhost", .pdfHost = "127.0.0.1"});
        const QString file = root.resolved(QUrl("files/handbook.pdf")).toString();
        // The older site shows a PDF through a viewer page that carries the file's address in its
        // query. The address is percent-encoded there, and the previews have to take it out and
        // decode it again.
        const QString viewer = root.resolved(QUrl("pdfjs/web/viewer.html")).toString() + "?file=" +
                               QString::fromLatin1(QUrl::toPercentEncoding(file));
        app_->courseContent().addLesson(
            {.id = "pdf-older", .title = "Handbook", .type = "PDF", .content = QJsonObject{{"sourceUrl", viewer}}});

        AdminPdfPreviewScreen pdf(container(), "course-1", "pdf-older", "Handbook");
        QTRY_COMPARE(factory.annotated.size(), 1);
        QCOMPARE(pdf.source()->kind, PdfPreviewSource::Kind::legacyFile);
        QCOMPARE(factory.annotated.first().documentUrl, file);
        // The older site gets its own root as the Referer, in place of the bearer token that the
        // lesson documents use.
        QCOMPARE(test::await(factory.annotated.first().authHeaders()).value("Referer"), root.toString().toUtf8());

        AdminVideoPreviewScreen video(container(), viewer, QString("Handbook"));
        // The same address given to the video preview must lead to the watermarked PDF page, since
        // what it points at is a document and not a video.
        auto *page = qobject_cast<PageWatermarkedPdf *>(video.body());
        QVERIFY(page);
        QCOMPARE(page->fileUrl(), file);
        QCOMPARE(factory.secure.last().documentUrl, file);
        QCOMPARE(test::await(factory.secure.last().authHeaders()).value("Referer"), root.toString().toUtf8());
    }

    // The page watermark follows the signed-in e-mail without reading the document again.
    void theWatermarkAppearsWithoutAReload()
    {
        FakeViewerFactory factory;
        container().overrideWithValue(documentViewerLibraryProvider, DocumentViewerLibrary{&factory, {}});
        auto &auth = state::notifierOf(container(), auth::authControllerProvider);
        // An address of spaces counts as none, so the view starts without a watermark.
        auth::AuthenticatedUser user{.id = "u1", .email = "   ", .firstName = "A", .lastName = "B"};
        auth.setData(auth::AuthState::signedIn(user));
        PageWatermarkedPdf view(container(), "https://pdf.legacy.example/a.pdf");
        QCOMPARE(factory.secure.size(), 1);
        // 180000 milliseconds are three minutes.
        QCOMPARE(factory.secure.first().loadTimeout, std::optional(std::chrono::milliseconds(180000)));
        QVERIFY(factory.secure.first().showPageIndicator);
        QCOMPARE(view.watermarkEmail(), QString());
        user.email = " admin@halvora.example ";
        // The state is replaced directly in the controller, which stands for a profile that
        // becomes known after the view has opened.
        auth.setData(auth::AuthState::signedIn(user));
        QTRY_COMPARE(view.watermarkEmail(), QString("admin@halvora.example"));
        // Still one viewer: a second entry would mean that the document was opened again for the
        // sake of the watermark. The existing view receives one painter instead.
        QCOMPARE(factory.secure.size(), 1);
        QCOMPARE(factory.secureViews.first()->painterCounts.last(), 1);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the .moc include that follows has to stay and to
// match the file's name.
QTEST_MAIN(LessonEditorTest)
#include "tst_lesson_editor.moc"
