// The dialogs of the question screens against the fake service: the quiz lesson picker (its one
// request, the search, the empty texts, the choice), the bank picker (its first requests, single
// and bulk adds with the question asked above 20, failures left selected, a close mid-way) and
// the import of question files (the size limit before any request, the result, the guide tabs).

#include "core/errors/snack_bar.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/navigation/app_tabs.h"
#include "features/administration/assessments/application/question_providers.h"
#include "features/administration/assessments/presentation/question_bank_dialogs.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/course_content_module.h"
#include "support/fake_platform_services.h"
#include "support/manual_clock.h"
#include "support/markup_labels.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// Dialogs are windows of their own, so the search starts from the visible top-level widgets and
// returns the first match; an empty name accepts any T. Only the window is known to be visible,
// not the child, so callers check that themselves where it matters. It returns null while a dialog
// is still opening, which suits polling with QTRY_VERIFY.
template <typename T>
T *findAnywhere(const QString &name = {})
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        if (auto *found = top->findChild<T *>(name)) {
            return found;
        }
    }
    return nullptr;
}

// The label must match exactly, so "Add" does not find "Add 21 selected". The button's own
// visibility also rules out closed windows, since a child of a hidden window is not visible. Most
// callers click the result without a null check, so the button must already be on screen.
AppButton *visibleButton(const QString &label)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *button : top->findChildren<AppButton *>()) {
            if (button->label() == label && button->isVisible()) {
                return button;
            }
        }
    }
    return nullptr;
}

// Matches any part of a visible label's text, so a message is found even when it is shown inside a
// longer sentence.
bool labelShown(const QString &text)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *label : top->findChildren<QLabel *>()) {
            if (label->text().contains(text) && label->isVisible()) {
                return true;
            }
        }
    }
    return false;
}

// Looks in the window that contains the given widget, so for a picker that is its dialog. An empty
// string means that no message is showing, which singleAddMovesTheRowWithoutMessage relies on.
QString snackBarText(QWidget *context)
{
    AppSnackBar *bar = SnackBarHost::of(*context->window()).current();
    return bar ? bar->text() : QString();
}

struct Fixture {
    Fixture()
    {
        app.storeSession(app.admin());
        app.authState();
        // The host must be shown, because the helpers above skip hidden windows and a dialog needs
        // a real parent window. The fixed size keeps the layout the same from run to run.
        host.resize(1280, 800);
        host.show();
    }
    QuestionsModule &module() { return *app.service.module<QuestionsModule>(); }
    void addBankQuestions(int count, const QString &bank = {})
    {
        for (int i = 0; i < count; ++i) {
            // The number is padded to two digits, so ids run q00, q01 and on to q99 and q100,
            // while the text keeps the plain number. The tests name these padded ids, such as q01
            // and q03.
            QJsonObject record = QuestionsModule::questionRecord(QStringLiteral("q%1").arg(i, 2, 10, QLatin1Char('0')),
                                                                 QStringLiteral("ESSAY"),
                                                                 QStringLiteral("<p>Question %1</p>").arg(i));
            // Without a bank the key is left out altogether and not stored as an empty string.
            if (!bank.isEmpty()) {
                record.insert("bankId", bank);
            }
            module().addQuestion(record);
        }
    }
    QString file(const QString &name, qint64 size)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size)) {
            qFatal("could not write the test file");
        }
        return path;
    }

    // The clock comes before the app that holds its address. The host comes last, so it is
    // destroyed first and takes widgets parented to it down while the app and the platform
    // services still exist.
    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    FakePlatformServices platform;
    QTemporaryDir files;
    QWidget host;
};

} // namespace

class QuestionDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- quiz lesson picker

    void lessonPickerAsksOnceAndReturnsTheChoice()
    {
        Fixture f;
        f.app.courseContent().addLesson({"l1", "Rivers quiz", "QUIZ"});
        f.app.courseContent().addLesson({"l2", "Reading", "TEXT"});
        f.app.courseContent().addLesson({"l3", "Bridges quiz", "QUIZ"});
        // The future completes only when the dialog closes, so it is kept here and awaited after
        // the click. Awaiting it at once would block, as nobody would be there to choose.
        auto chosen = share(showQuizLessonPicker(&f.host, *f.app.container));
        QListWidget *rows = nullptr;
        // The rows are looked up anew on each try because the dialog and its list appear
        // asynchronously. Two of the three lessons are expected: the text lesson is filtered out
        // by the type parameter checked below.
        QTRY_VERIFY((rows = findAnywhere<QListWidget>("quiz-lesson-rows")) && rows->isVisible() && rows->count() == 2);
        const QList<RecordedRequest> requests = f.app.service.requests("GET", "/lessons");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().queryValue("page"), QStringLiteral("1"));
        QCOMPARE(requests.first().queryValue("limit"), QStringLiteral("20"));
        QCOMPARE(requests.first().queryValue("type"), QStringLiteral("QUIZ"));
        QVERIFY(!requests.first().hasQuery("search"));
        // The item's rectangle is in viewport coordinates, so the click has to go to the viewport
        // and not to the list itself. Row 1 is the second quiz, l3, because the text lesson
        // between them has no row.
        const QRect second = rows->visualItemRect(rows->item(1));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, second.center());
        const std::optional<QuizLessonChoice> choice = awaitFuture(chosen);
        QVERIFY(choice);
        QCOMPARE(choice->title, rows ? QStringLiteral("Bridges quiz") : QString());
        QCOMPARE(choice->lessonId, QStringLiteral("l3"));
    }

    void lessonPickerSearchAndEmptyTexts()
    {
        Fixture f;
        auto chosen = share(showQuizLessonPicker(&f.host, *f.app.container));
        QLabel *empty = nullptr;
        QTRY_VERIFY((empty = findAnywhere<QLabel>("quiz-lesson-empty")) && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No quizzes yet"));
        auto *search = findAnywhere<AppSearchField>("quiz-lesson-search");
        search->setText("canals");
        // Typing does not search at once; the request waits for the manual clock. Without this
        // step the text would never change, however long the test polled.
        f.clock.advance(280ms);
        QTRY_COMPARE(empty->text(), QStringLiteral("No quizzes match that search"));
        QCOMPARE(f.app.service.requests("GET", "/lessons").last().queryValue("search"), QStringLiteral("canals"));
        // Spaces alone count as no search: the parameter is dropped from the request, and the text
        // goes back to the one for an empty list, not the one for a search without matches.
        search->setText("   ");
        f.clock.advance(280ms);
        QTRY_COMPARE(empty->text(), QStringLiteral("No quizzes yet"));
        QVERIFY(!f.app.service.requests("GET", "/lessons").last().hasQuery("search"));
        visibleButton("Cancel")->click();
        // Cancelling completes the future with no choice, which the caller can tell from a picked
        // lesson.
        QCOMPARE(awaitFuture(chosen), std::nullopt);
    }

    void quizCardShowsTheChoice()
    {
        QuestionQuizTargetField field;
        QCOMPARE(field.titleLabel()->text(), QStringLiteral("Not in a quiz"));
        // The field is never shown in this test, so isVisible() would be false for each of its
        // children. isHidden() reports whether the button itself was hidden, which is what
        // setTitle() changes.
        QVERIFY(field.clearButton()->isHidden());
        field.setTitle(QStringLiteral("Rivers quiz"));
        QCOMPARE(field.titleLabel()->text(), QStringLiteral("Rivers quiz"));
        QVERIFY(!field.clearButton()->isHidden());
        // A lesson's title is shown as it is.
        field.setTitle(QStringLiteral("<b>Rivers</b> <img src=x>"));
        // A QLabel guesses the format by default and would render this title as bold text with an
        // image. Plain text makes the tags appear as typed.
        QCOMPARE(field.titleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(test::labelsRenderingMarkup(&field, QStringLiteral("<b>Rivers</b>")).isEmpty());
    }

    // --- bank picker

    void bankPickerFirstRequests()
    {
        Fixture f;
        f.addBankQuestions(3);
        auto closed = share(showQuestionBankPicker(&f.host, *f.app.container, "quiz-1", {}, {}));
        QuestionBankPickerContent *picker = nullptr;
        QTRY_VERIFY((picker = findAnywhere<QuestionBankPickerContent>()) && picker->rowCount() == 3);
        // Opening the picker costs one request for the banks and one for the questions. With no
        // search and no bank chosen, both parameters are left out, not sent empty.
        QCOMPARE(f.app.service.count("GET", "/question-banks"), 1);
        const QList<RecordedRequest> requests = f.app.service.requests("GET", "/questions");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().queryValue("page"), QStringLiteral("1"));
        QCOMPARE(requests.first().queryValue("limit"), QStringLiteral("100"));
        QVERIFY(!requests.first().hasQuery("search"));
        QVERIFY(!requests.first().hasQuery("bankId"));
        visibleButton("Done")->click();
        awaitFuture(closed);
    }

    void bulkAddAsksAboveTwenty_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("asks");
        // The two rows sit on either side of the threshold: 20 questions are still added at once,
        // 21 need a confirmation first.
        QTest::newRow("20 add at once") << 20 << false;
        QTest::newRow("21 ask first") << 21 << true;
    }
    void bulkAddAsksAboveTwenty()
    {
        QFETCH(int, selected);
        QFETCH(bool, asks);
        Fixture f;
        f.addBankQuestions(selected);
        auto closed = share(showQuestionBankPicker(&f.host, *f.app.container, "quiz-1", {}, {}));
        QuestionBankPickerContent *picker = nullptr;
        QTRY_VERIFY((picker = findAnywhere<QuestionBankPickerContent>()) && picker->rowCount() == selected);
        picker->controller().toggleSelectAllVisible();
        // The button carries the number selected, so finding it by this label also proves that
        // select-all reached every row.
        AppButton *add = visibleButton(QStringLiteral("Add %1 selected").arg(selected));
        QVERIFY(add && add->isEnabled());
        add->click();
        if (asks) {
            QTRY_VERIFY(labelShown(QStringLiteral("Add %1 questions?").arg(selected)) && visibleButton("Add"));
            // Until the question is answered nothing may be sent. The "Add" clicked next is the
            // one in the confirmation, since the picker's own button has a longer label.
            QCOMPARE(f.app.service.count("POST", "/quizzes/:quizId/questions"), 0);
            visibleButton("Add")->click();
        }
        // There is no bulk request: each question is its own POST, so 21 selected questions make
        // 21 requests. The message comes after the last of them, and the selection is emptied once
        // all have succeeded.
        QTRY_COMPARE(f.app.service.count("POST", "/quizzes/:quizId/questions"), selected);
        QTRY_COMPARE(snackBarText(picker), QStringLiteral("Added %1 questions.").arg(selected));
        QCOMPARE(f.module().quizQuestions("quiz-1").size(), selected);
        QVERIFY(picker->controller().selection().isEmpty());
        visibleButton("Done")->click();
        awaitFuture(closed);
    }

    void bulkAddKeepsFailuresSelected()
    {
        Fixture f;
        f.addBankQuestions(5);
        // The service's quiz already holds two of them; the picker does not know.
        f.module().attach("quiz-1", "q01");
        // The picker is opened with empty arguments after the quiz id, so it shows q01 and q03 as
        // free to add and learns of the conflict only when the service refuses them.
        f.module().attach("quiz-1", "q03");
        auto closed = share(showQuestionBankPicker(&f.host, *f.app.container, "quiz-1", {}, {}));
        QuestionBankPickerContent *picker = nullptr;
        QTRY_VERIFY((picker = findAnywhere<QuestionBankPickerContent>()) && picker->rowCount() == 5);
        picker->controller().toggleSelectAllVisible();
        visibleButton("Add 5 selected")->click();
        // Both conditions are needed: the run must have ended, and five requests prove that it did
        // not stop at the first refusal.
        QTRY_VERIFY(!picker->controller().isBulkRunning() && f.app.service.count("POST", "/quizzes/:quizId/questions") == 5);
        QTRY_COMPARE(snackBarText(picker), QStringLiteral("Could not add 2 questions."));
        // Only the two refused questions stay selected, ready for another try. The list shows the
        // newest first, q04 down to q00, so q03 comes before q01. The other three were added,
        // which gives the count of 3 below.
        QCOMPARE(picker->controller().selection(), (QStringList{"q03", "q01"}));
        QVERIFY(!picker->controller().view().attached.contains("q01"));
        QCOMPARE(picker->controller().onQuizCount(), 3);
        visibleButton("Done")->click();
        awaitFuture(closed);
    }

    void singleAddMovesTheRowWithoutMessage()
    {
        Fixture f;
        f.addBankQuestions(3);
        auto closed = share(showQuestionBankPicker(&f.host, *f.app.container, "quiz-1", {}, {}));
        QuestionBankPickerContent *picker = nullptr;
        QTRY_VERIFY((picker = findAnywhere<QuestionBankPickerContent>()) && picker->rowCount() == 3);
        // The newest question comes first, so q02 starts at the top. Once added it moves to the
        // end, behind those still available, and the number available drops from 3 to 2.
        QCOMPARE(picker->controller().visible().first().id, QStringLiteral("q02"));
        picker->addOne("q02");
        QTRY_COMPARE(picker->controller().onQuizCount(), 1);
        QCOMPARE(picker->controller().visible().last().id, QStringLiteral("q02"));
        QCOMPARE(picker->controller().available(), qint64(2));
        QCOMPARE(snackBarText(picker), QString());
        visibleButton("Done")->click();
        awaitFuture(closed);
    }

    void aFailedNextPageWaitsForRetry()
    {
        Fixture f;
        f.addBankQuestions(150);
        // Page 1 answers; then the service is out of reach.
        f.app.service.script("GET", "/questions", FakeResponse::fromRoute());
        // The failure repeats for every later request, so an unwanted retry would show up as a
        // higher count and could not quietly succeed. With 150 questions at 100 to a page, page 2
        // is the one that fails.
        f.app.service.scriptForever("GET", "/questions", FakeProviderService::failure(503, "UNAVAILABLE", "Service unavailable"));
        auto closed = share(showQuestionBankPicker(&f.host, *f.app.container, "quiz-1", {}, {}));
        QuestionBankPickerContent *picker = nullptr;
        QTRY_VERIFY((picker = findAnywhere<QuestionBankPickerContent>()) && picker->rowCount() == 100);
        picker->rows()->scrollToBottom();
        QTRY_VERIFY(picker->moreFailedRow()->isVisible());
        QCOMPARE(f.app.service.count("GET", "/questions"), 2);
        QVERIFY(labelShown(QStringLiteral("Service unavailable")));
        // Neither the fill check nor scrolling asks again by itself.
        for (int i = 0; i < 50; ++i) {
            // The event queue is drained many times so that an automatic retry, had one been
            // queued, would run before the count is checked. Waiting for something not to happen
            // cannot be done with QTRY_COMPARE.
            QCoreApplication::processEvents();
        }
        // The list is already at the bottom, so it must first leave it: scrolling there again
        // would otherwise change nothing and trigger no check.
        picker->rows()->scrollToTop();
        picker->rows()->scrollToBottom();
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.app.service.count("GET", "/questions"), 2);
        QCOMPARE(picker->rowCount(), 100);

        // "Retry" asks once more; while it loads, the rows stay questions only.
        f.app.service.clearScripts();
        // The scripts are cleared first, since the repeating failure would otherwise stay in
        // force. The delay then holds the answer back, so that the loading state can be looked at
        // until the clock moves on.
        f.app.service.script("GET", "/questions", FakeResponse::fromRoute().withDelay(5s));
        picker->moreRetryButton()->click();
        QTRY_VERIFY(picker->moreLoadingRow()->isVisible());
        QVERIFY(!picker->moreFailedRow()->isVisible());
        QCOMPARE(picker->rowCount(), 100);
        // The loading and failed rows are kept outside the list of questions. If one were counted
        // among the rows, the row count or an id here would give it away.
        for (int row = 0; row < picker->rowCount(); ++row) {
            QVERIFY(picker->rowId(row).startsWith("q"));
        }
        QTRY_COMPARE(f.app.service.count("GET", "/questions"), 3);
        f.clock.advance(5s);
        QTRY_COMPARE(picker->rowCount(), 150);
        // The retry asks for page 2 again and not for page 3, so the 50 missing questions are
        // added to the first 100 without a gap.
        QCOMPARE(f.app.service.last("GET", "/questions")->queryValue("page"), QStringLiteral("2"));
        QVERIFY(!picker->moreLoadingRow()->isVisible());
        QVERIFY(!picker->moreFailedRow()->isVisible());
        visibleButton("Done")->click();
        awaitFuture(closed);
    }

    void closingMidwayStopsAndStillRefreshesTheQuiz()
    {
        Fixture f;
        f.addBankQuestions(4);
        // An open quiz question list.
        auto watch = f.app.container->listen(quizQuestionsProvider("quiz-1"), [](auto, auto &) {});
        QTRY_VERIFY(f.app.container->read(quizQuestionsProvider("quiz-1")).isData());
        const int listReads = f.app.service.count("GET", "/quizzes/:quizId/questions");
        // The controller is used without its dialog, so the test can close it at an exact moment.
        // It has no parent and is deleted by hand at the end.
        auto *controller = new BankPickerController(*f.app.container, "quiz-1", {}, {});
        await(controller->reload());
        controller->toggleSelectAllVisible();
        // Closed as soon as the first add has ended (as the dialog's close would, while the next runs).
        QObject::connect(controller, &BankPickerController::changed, controller, [controller] {
            // The signal is emitted while the bulk add runs, so this closes the controller from
            // inside the run, after the first question is done and with three still to go.
            if (controller->bulkDone() == 1) {
                controller->close();
            }
        });
        auto bulk = share(controller->attachSelected({}));
        const std::optional<BulkAddOutcome> outcome = awaitFuture(bulk);
        QCOMPARE(controller->bulkDone(), 1);
        QVERIFY(outcome && outcome->interrupted);
        // Two requests, not four: the second was already on its way when the controller closed,
        // and the third and fourth were never sent. The second is not counted as done, so
        // bulkDone() stays at 1.
        QCOMPARE(f.app.service.count("POST", "/quizzes/:quizId/questions"), 2);
        // The open quiz list is read once more in spite of the interruption, because the questions
        // already added have changed the quiz. It is one refresh for the whole run, not one for
        // each question.
        QTRY_COMPARE(f.app.service.count("GET", "/quizzes/:quizId/questions"), listReads + 1);
        delete controller;
    }

    // --- import

    void importRefusesAnOversizedFileUnsent()
    {
        Fixture f;
        // This is 10 times 1024 times 1024 bytes plus one, the smallest size that is refused. The
        // picker's answer is prepared before the dialog asks for it.
        f.platform.filePicker->answerFiles({f.file("big.gift", 10'485'761)});
        auto imported = share(showImportQuestionsDialog(&f.host, *f.app.container));
        ImportQuestionsContent *dialog = nullptr;
        QTRY_VERIFY((dialog = findAnywhere<ImportQuestionsContent>()) != nullptr);
        await(dialog->pickAndUpload());
        QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("This file exceeds the 10 MB upload limit."));
        QCOMPARE(f.app.service.count("POST", "/questions/import"), 0);
        QCOMPARE(f.platform.filePicker->openRequests().last().nameFilters.first(),
                 QStringLiteral("Question files (*.xml *.gift *.txt *.csv *.xlsx)"));
        visibleButton("Cancel")->click();
        // The dialog completes with false when nothing was imported, so its caller can tell that
        // there is nothing new to show.
        QCOMPARE(awaitFuture(imported), false);
    }

    void importShowsTheResult_data()
    {
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("bankTitle");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("errorRows");
        QTest::addColumn<bool>("closesWith");
        // With nothing imported, the line about the category is left out although the service
        // names one, and the dialog closes with false. The rows also cover the wording for one and
        // for several, and a skipped count of 0, which gets no line.
        QTest::newRow("nothing imported")
            << 0 << 3 << "Imported" << "0 questions imported.\n3 questions were skipped." << 0 << false;
        QTest::newRow("two imported with error lines")
            << 2 << 1 << "Imported"
            << "2 questions imported.\nSaved in the category \u201cImported\u201d. When you build a quiz, choose that "
               "category in From bank.\n1 question was skipped."
            << 2 << true;
        QTest::newRow("a category name with markup")
            << 1 << 0 << "<b>Imported</b>"
            << "1 question imported.\nSaved in the category \u201c<b>Imported</b>\u201d. When you build a quiz, choose "
               "that category in From bank."
            << 0 << true;
    }
    void importShowsTheResult()
    {
        QFETCH(int, imported);
        QFETCH(int, skipped);
        QFETCH(QString, bankTitle);
        QFETCH(QString, text);
        QFETCH(int, errorRows);
        QFETCH(bool, closesWith);
        Fixture f;
        QJsonArray errors;
        for (int i = 0; i < errorRows; ++i) {
            errors.append(QJsonObject{{"name", QStringLiteral("Q%1").arg(i)}, {"message", "Unknown type"}});
        }
        f.module().setImportResult(imported, skipped, errors);
        // setImportResult() has no parameter for the title and reports "Imported", so a different
        // title needs the whole reply scripted by hand.
        if (bankTitle != QStringLiteral("Imported")) {
            f.app.service.script("POST", "/questions/import",
                                 FakeProviderService::ok(QJsonObject{{"imported", imported},
                                                                     {"skipped", skipped},
                                                                     {"errors", errors},
                                                                     {"bankId", "bank-imported"},
                                                                     {"bankTitle", bankTitle}}));
        }
        // Exactly 10 times 1024 times 1024 bytes, the largest size still accepted, so the request
        // is sent.
        f.platform.filePicker->answerFiles({f.file("waterways.gift", 10'485'760)});
        auto result = share(showImportQuestionsDialog(&f.host, *f.app.container));
        ImportQuestionsContent *dialog = nullptr;
        QTRY_VERIFY((dialog = findAnywhere<ImportQuestionsContent>()) != nullptr);
        await(dialog->pickAndUpload());
        QCOMPARE(f.app.service.count("POST", "/questions/import"), 1);
        QVERIFY(dialog->result());
        QCOMPARE(dialog->resultLabel()->text(), text);
        // The service's names are shown as they are.
        QVERIFY(labelsRenderingMarkup(dialog, bankTitle).isEmpty());
        QCOMPARE(dialog->errorRows()->count(), errorRows);
        if (errorRows > 0) {
            // Each error line joins the name and the message from the service with a dash.
            QCOMPARE(dialog->errorRows()->item(0)->text(), QStringLiteral("Q0 \u2014 Unknown type"));
        }
        visibleButton("Close")->click();
        QCOMPARE(awaitFuture(result), closesWith);
    }

    void importTabsSwitchTheSamples()
    {
        Fixture f;
        auto result = share(showImportQuestionsDialog(&f.host, *f.app.container));
        ImportQuestionsContent *dialog = nullptr;
        QTRY_VERIFY((dialog = findAnywhere<ImportQuestionsContent>()) != nullptr);
        QCOMPARE(dialog->sampleLabels().size(), 6);
        QVERIFY(dialog->sampleLabels().first()->text().startsWith("::Capital::"));
        // The tab's signal is emitted directly in place of a click; index 2 is the third tab. The
        // sample labels are fetched again afterwards, since a list taken before the switch may no
        // longer match what is shown.
        emit dialog->tabs()->tabSelected(2);
        QCOMPARE(dialog->sampleLabels().first()->text(),
                 QStringLiteral("type,text,options,correct\nmultiple choice,Capital of France?,Paris|Rome|Berlin,Paris"));
        QVERIFY(dialog->hintLabel()->text().startsWith("First row is the header."));
        visibleButton("Cancel")->click();
        QCOMPARE(awaitFuture(result), false);
    }
};

// Widgets need a full QApplication, so this uses QTEST_MAIN and not the variant without a GUI.
QTEST_MAIN(QuestionDialogsTest)
#include "tst_question_dialogs.moc"
