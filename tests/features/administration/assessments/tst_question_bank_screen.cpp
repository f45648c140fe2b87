// The question library and its preview: the type labels and count, the preview's question (no
// solution, the quiz's points, generated option ids), and the screen against the fake: the list,
// the debounced search, the width rule of "New question", deleting and adding to a quiz.

#include "core/errors/snack_bar.h"
#include "features/administration/assessments/domain/question_bank_rules.h"
#include "features/administration/assessments/presentation/assessment_cards.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/auth/domain/auth_state.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/fields/filter_bar.h"
#include "core/widgets/fields/filter_select.h"
#include "core/widgets/fields/search_field.h"
#include "features/quizzes/presentation/quiz_question_page.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QScopeGuard>
#include <QTextEdit>
#include <QVariantAnimation>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// An empty result means that no bar is current in the context's window, so a test can wait for a
// message or check that one came.
QString snackBarText(QWidget *context)
{
    AppSnackBar *bar = SnackBarHost::of(*context->window()).current();
    return bar ? bar->text() : QString();
}

// Looks below each top-level widget in turn and returns the first descendant of type T with that
// object name. A dialog's contents are found this way without a pointer to the dialog. The
// top-level widget itself is not tested, because findChild looks only at descendants. Null while
// nothing matches, so a caller can poll with QTRY_VERIFY.
template <typename T>
T *findAnywhere(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = top->findChild<T *>(name)) {
            return found;
        }
    }
    return nullptr;
}

// The label must match exactly, and hidden buttons are skipped, so a result can be clicked as a
// user would. Null until the dialog with the button is on screen.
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

// Dialogs that answer as the test says.
class ScriptedDialogs final : public QuestionBankDialogs {
public:
    // Finishes at once, as if the editor had been closed, and notes which question it was opened
    // for: its id, or "new" when none was given.
    QCoro::Task<> editQuestion(QWidget *, std::optional<AdminQuestion> question) override
    {
        edited.append(question ? question->id : QStringLiteral("new"));
        co_return;
    }
    QCoro::Task<bool> importQuestions(QWidget *) override { co_return imported; }
    QCoro::Task<std::optional<QuizLessonChoice>> pickQuizLesson(QWidget *) override { co_return lesson; }
    QCoro::Task<> editQuizQuestion(QWidget *, QString, std::optional<AdminQuizQuestion>) override { co_return; }
    QCoro::Task<> pickFromBank(QWidget *, QString, QList<AdminQuestion>) override { co_return; }

    QStringList edited;
    bool imported = false;
    std::optional<QuizLessonChoice> lesson;
};

// The fake app, its manual clock and the scripted dialogs for one test. A test declares the
// fixture before its screen, so the screen is destroyed first, while the container it refers to
// still lives.
struct Fixture {
    Fixture()
    {
        app.storeSession(app.admin());
        app.authState();
        // Has to be in place before open() builds a screen on this container. The fixture keeps
        // its own shared pointer to the same object, so a test can set answers and read the record
        // later.
        app.container->overrideWithValue(questionBankDialogsProvider, std::shared_ptr<QuestionBankDialogs>(dialogs));
    }
    QuestionsModule &module() { return *app.service.module<QuestionsModule>(); }
    // Ids and texts count from zero: addQuestions(2) gives q0 with "Question 0" and q1 with
    // "Question 1", both essays.
    void addQuestions(int count)
    {
        for (int i = 0; i < count; ++i) {
            module().addQuestion(QuestionsModule::questionRecord(QStringLiteral("q%1").arg(i), QStringLiteral("ESSAY"),
                                                                 QStringLiteral("<p>Question %1</p>").arg(i)));
        }
    }
    // A shown library, its first page loaded.
    std::unique_ptr<QuestionBankScreen> open(QSize size = {1280, 800})
    {
        // The rows arrive through the event loop, so tests that need them wait on the row count
        // with QTRY_COMPARE before they act.
        auto screen = std::make_unique<QuestionBankScreen>(*app.container, true);
        screen->resize(size);
        screen->show();
        return screen;
    }
    // Counts list requests of any kind: the first page, next pages, searches and reloads. Tests
    // therefore take the number first and compare the difference.
    int searches() { return app.service.count("GET", "/questions"); }

    // Declared before app, which is given its address: members are built in this order and
    // destroyed in reverse, so the clock outlives the app.
    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
};

// A question with the answer-revealing fields filled in (explanation, feedback, correct flags,
// match keys), so that their absence from the preview proves they were removed.
AdminQuestion matchingQuestion()
{
    AdminQuestion question;
    question.id = "q7";
    question.type = QuestionType::matching;
    question.text = "<p>Pair them</p>";
    question.points = 3;
    question.explanation = "Because";
    question.correctFeedback = "Well done";
    for (int i = 0; i < 3; ++i) {
        AdminQuestionOption option;
        // The last option gets no id, which makes the preview generate one; the first two show
        // that existing ids are kept.
        if (i != 2) {
            option.id = QStringLiteral("o%1").arg(i);
        }
        option.text = QStringLiteral("term %1").arg(i);
        option.isCorrect = true;
        option.position = i;
        // Integer division puts two options on one key: 0/2 and 1/2 give k0, 2/2 gives k1.
        option.matchKey = QStringLiteral("k%1").arg(i / 2);
        option.feedback = "fine";
        question.options.append(option);
    }
    return question;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. Tests that need the app build their own Fixture, so no questions, request
// counts or clock time carry over.
class QuestionBankScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countText_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        // The explicit qint64 matters: a row value must have exactly the type its column was
        // declared with, and a plain 0 would be an int.
        QTest::newRow("none") << qint64(0) << "0 questions";
        QTest::newRow("one") << qint64(1) << "1 question";
        QTest::newRow("many") << qint64(27) << "27 questions";
    }
    void countText()
    {
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(questionCountText(total), text);
    }

    void typeLabels()
    {
        QStringList labels;
        for (QuestionType type : questionTypesInOrder()) {
            labels.append(questionTypeLabel(type));
        }
        // Compares the whole list, so a changed label, a changed order or an added type fails
        // here.
        QCOMPARE(labels, (QStringList{"Multiple choice", "Select all that apply", "True or false", "Yes or no",
                                      "Short answer", "Essay", "Matching", "Drag & drop"}));
        QCOMPARE(questionMetaLine(QuestionType::essay, 5), QString("Essay \u00B7 5 pt"));
    }

    void previewQuestion_data()
    {
        QTest::addColumn<std::optional<qint64>>("pointsOverride");
        QTest::addColumn<int>("points");
        // Without an override the question's own 3 points stand; with one, 8 replaces them.
        QTest::newRow("own points") << std::optional<qint64>() << 3;
        QTest::newRow("the quiz's points") << std::optional<qint64>(8) << 8;
    }
    void previewQuestion()
    {
        QFETCH(std::optional<qint64>, pointsOverride);
        QFETCH(int, points);
        const quizzes::AttemptQuestion shown = attemptQuestionForPreview(matchingQuestion(), pointsOverride);
        QCOMPARE(shown.quizQuestionId, QString("preview-q7"));
        QCOMPARE(shown.questionId, QString("q7"));
        QCOMPARE(shown.points, points);
        QCOMPARE(shown.options.size(), 3);
        QCOMPARE(shown.options.at(0).id, QString("o0"));
        // The option without an id gets one made from the question's id and its index: q7, then
        // "-opt-", then 2.
        QCOMPARE(shown.options.at(2).id, QString("q7-opt-2"));
        // Nothing tells the answer.
        QVERIFY(!shown.explanation && !shown.correctFeedback && !shown.yourAnswer);
        // The source options all carry a correct flag, a match key and feedback. The size check
        // above ensures that this loop really visits three of them.
        for (const quizzes::AttemptOption &option : shown.options) {
            QVERIFY(!option.isCorrect && !option.matchKey && !option.feedback);
        }
    }

    void listAndCount()
    {
        Fixture f;
        f.addQuestions(3);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 3);
        QCOMPARE(screen->countText(), QString("3 questions"));
        // Reads the card back through the model index, the same data the delegate is given for
        // painting.
        const AssessmentCard card = AssessmentCardDelegate::cardOf(screen->rows()->model()->index(0, 0));
        QVERIFY(card.subtitle.startsWith("Essay \u00B7"));
        QCOMPARE(card.leading.kind, CardLeading::Kind::typeMark);
        QCOMPARE(card.leading.type, QuestionType::essay);
        // The record's text is "<p>Question 0</p>"; the row must hold it without the markup.
        QVERIFY(!screen->rows()->item(0)->text().contains("<p>"));
    }

    // A next page loads under the kit's ring below the rows; no text stands for it.
    void aNextPageLoadsUnderARing()
    {
        Fixture f;
        f.addQuestions(45);
        auto screen = f.open();
        // Of 45 questions only the first 20 are loaded; the rest wait until the list is scrolled.
        QTRY_COMPARE(screen->rows()->count(), 20);
        auto *ring = screen->findChild<AppLoadingIndicator *>("question-bank-loading-more");
        QVERIFY(ring);
        QVERIFY(!ring->isVisible());
        // The route still produces the real answer, but holds it for 5 s of the manual clock. The
        // loading state thus lasts until the test moves the clock.
        test::FakeResponse slow = test::FakeResponse::fromRoute();
        slow.delay = 5s;
        f.app.service.script("GET", "/questions", slow);
        const int pages = f.searches();
        screen->rows()->scrollToBottom();
        QTRY_VERIFY(ring->isVisible());
        // Reaching the bottom must send one request, not several while the first is still pending.
        QTRY_COMPARE(f.searches(), pages + 1);
        // Hidden labels may hold any text; only a visible one that says "Loading" fails, and the
        // message then prints it.
        for (const QLabel *label : screen->findChildren<QLabel *>()) {
            QVERIFY2(!label->isVisible() || !label->text().contains(QStringLiteral("Loading")), qPrintable(label->text()));
        }
        // Releases the held answer. The second page brings the list to 20 + 20 = 40 rows, and the
        // ring goes away although 5 questions remain.
        f.clock.advance(5s);
        QTRY_COMPARE(screen->rows()->count(), 40);
        QTRY_VERIFY(!ring->isVisible());
    }

    // The search waits for 280 ms without typing, and a new keystroke starts the wait again. The
    // manual clock makes both sides of that limit exact.
    void debouncedSearch()
    {
        Fixture f;
        f.addQuestions(2);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 2);
        const int before = f.searches();
        QLineEdit *edit = screen->searchField();
        edit->setText("ab");
        f.clock.advance(100ms);
        edit->setText("abc");
        // Now 379 ms after "ab" but only 279 ms after "abc". A timer that was not restarted would
        // already have fired at 280 ms, so an unchanged count proves the restart.
        f.clock.advance(279ms);
        QCOMPARE(f.searches(), before);
        // The 280th millisecond after "abc" sends a single request, and it carries the final text.
        f.clock.advance(1ms);
        QTRY_COMPARE(f.searches(), before + 1);
        QCOMPARE(f.app.service.last("GET", "/questions")->queryValue("search"), QString("abc"));
        // Nothing matches: the empty state and a count of 0.
        QTRY_COMPARE(screen->countText(), QString("0 questions"));
        QVERIFY(screen->emptyState()->isVisible());
        QCOMPARE(screen->emptyState()->title(), QString("No questions yet"));

        // Spaces only clear the search.
        edit->setText("   ");
        f.clock.advance(280ms);
        QTRY_COMPARE(f.searches(), before + 2);
        QVERIFY(!f.app.service.last("GET", "/questions")->hasQuery("search"));
        QTRY_COMPARE(screen->rows()->count(), 2);
    }

    // The filter bar comes in with the kit's entrance (a fade and an 8 px rise, 220 ms, ease-out
    // cubic) when the library first shows; without motion it is in place at once.
    void filterBarEntrance_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void filterBarEntrance()
    {
        QFETCH(bool, reduced);
        // Set before the screen is built, since the entrance is created with it. The guard puts
        // the default back on every way out, including a failed check, which returns early, so
        // later tests are unaffected.
        setShouldReduceMotion(reduced);
        const auto restore = qScopeGuard([] { setShouldReduceMotion(std::nullopt); });
        Fixture f;
        auto screen = f.open();
        FadeSlideIn *entrance = screen->filterBarEntrance();
        // The cast gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(entrance->child(), static_cast<QWidget *>(screen->filterBar()));
        QVERIFY(screen->filterBar()->isAncestorOf(screen->searchField()));
        QVERIFY(screen->filterBar()->isAncestorOf(screen->typeFilter()));
        if (reduced) {
            QVERIFY(entrance->isFinished());
            QCOMPARE(entrance->currentOpacity(), 1.0);
            // With reduced motion there is no animation object at all, not merely one that has
            // ended.
            QVERIFY(!entrance->findChild<QVariantAnimation *>());
            return;
        }
        auto *motion = entrance->findChild<QVariantAnimation *>();
        QVERIFY(motion);
        // Read before the event loop runs again, so the animation is still at its first frame.
        QCOMPARE(entrance->currentOpacity(), 0.0);
        QCOMPARE(entrance->currentOffset(), 8.0);
        // Sets the time directly instead of waiting. Halfway, ease-out cubic gives 1 - 0.5³ =
        // 0.875 for the opacity, and the offset left is 8 × (1 - 0.875) = 1 px.
        motion->setCurrentTime(110);
        QCOMPARE(entrance->currentOpacity(), 0.875);
        QCOMPARE(entrance->currentOffset(), 1.0);
        motion->setCurrentTime(220);
        QVERIFY(entrance->isFinished());
        QCOMPARE(entrance->currentOpacity(), 1.0);
        QCOMPARE(entrance->currentOffset(), 0.0);
    }

    void newQuestionPlacement_data()
    {
        // The content width: the window less the 200 px of the rail from 900 px on.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("floating");
        // The floating button is used while the content is narrower than 900 px. At 899 there is
        // no rail yet; a 1099 px window leaves 899 and still floats, while 1100 leaves exactly 900
        // and moves the button to the header.
        QTest::newRow("window 899") << 899 << true;
        QTest::newRow("window 900, content 700") << 900 << true;
        QTest::newRow("content 899") << 1099 << true;
        QTest::newRow("content 900") << 1100 << false;
    }
    void newQuestionPlacement()
    {
        QFETCH(int, width);
        QFETCH(bool, floating);
        Fixture f;
        auto screen = f.open({width, 800});
        // Exactly one of the two buttons shows at any width.
        QCOMPARE(screen->floatingNewButton()->isVisible(), floating);
        QCOMPARE(screen->headerNewButton()->isVisible(), !floating);
    }

    void editorReloads()
    {
        Fixture f;
        f.addQuestions(1);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 1);
        const int before = f.searches();
        await(screen->edit(0));
        await(screen->createQuestion());
        QCOMPARE(f.dialogs->edited, (QStringList{"q0", "new"}));
        // Both the edit and the creation reload the list once the dialog closes, hence two more
        // requests.
        QTRY_COMPARE(f.searches(), before + 2);
        // A closed import dialog changes nothing.
        await(screen->importQuestions());
        QCOMPARE(f.searches(), before + 2);
    }

    // The three outcomes of adding a question: attached, refused as a duplicate, and a chosen
    // lesson that has no quiz to attach to.
    void addToQuiz_data()
    {
        QTest::addColumn<QString>("lessonId");
        QTest::addColumn<bool>("alreadyThere");
        QTest::addColumn<QString>("message");
        QTest::newRow("added") << "lesson-q" << false << "Added to Rivers quiz.";
        QTest::newRow("already there") << "lesson-q" << true << "Already in this quiz.";
        QTest::newRow("no quiz") << "lesson-empty" << false << "Something went wrong. Please try again.";
    }
    void addToQuiz()
    {
        QFETCH(QString, lessonId);
        QFETCH(bool, alreadyThere);
        QFETCH(QString, message);
        Fixture f;
        f.addQuestions(1);
        f.module().addLesson("lesson-q", "Rivers quiz", "QUIZ", QString("quiz-1"));
        f.module().addLesson("lesson-empty", "Empty", "QUIZ", std::nullopt);
        if (alreadyThere) {
            // Attached in the fake beforehand, so the screen's own request meets a duplicate.
            f.module().attach("quiz-1", "q0");
        }
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 1);
        // The answer the quiz picker will give; it must be set before addToQuiz asks for it.
        f.dialogs->lesson = QuizLessonChoice{lessonId, lessonId == "lesson-q" ? "Rivers quiz" : "Empty"};
        const int attaches = f.app.service.count("POST", "/quizzes/:quizId/questions");
        await(screen->addToQuiz(0));
        QTRY_COMPARE(snackBarText(screen.get()), message);
        // A duplicate still costs one request, because it is the service's reply that reveals it.
        // A lesson without a quiz sends none.
        QCOMPARE(f.app.service.count("POST", "/quizzes/:quizId/questions"), attaches + (lessonId == "lesson-q" ? 1 : 0));
    }

    void failedDeleteKeepsList()
    {
        Fixture f;
        f.addQuestions(2);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 2);
        // Makes the service answer the delete with "not found", though the question is in the
        // list.
        f.app.service.script("DELETE", "/questions/:id", FakeProviderService::notFound());
        const int before = f.searches();
        // Not awaited yet: the coroutine is suspended on the confirmation, and the button has to
        // be clicked before it can finish.
        auto task = screen->deleteQuestion(1);
        AppButton *confirm = nullptr;
        // The assignment sits inside the macro so that the lookup is repeated until the dialog is
        // shown; the extra parentheses mark it as intended.
        QTRY_VERIFY((confirm = visibleButton("Delete")));
        confirm->click();
        await(std::move(task));
        // A failed delete must not reload the list; it only reports the error in the snack bar.
        QCOMPARE(f.searches(), before);
        QVERIFY(!snackBarText(screen.get()).isEmpty());
        QCOMPARE(f.app.service.count("DELETE", "/questions/:id"), 1);
    }

    // Opens the preview from a row and closes it again. Unlike the editor, it changes no question,
    // so closing it must not cause a reload.
    void previewDialog()
    {
        Fixture f;
        f.addQuestions(1);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 1);
        auto task = screen->preview(0);
        quizzes::QuizQuestionPage *page = nullptr;
        QTRY_VERIFY((page = findAnywhere<quizzes::QuizQuestionPage>("question-preview-page")));
        QCOMPARE(page->question().quizQuestionId, QString("preview-q0"));
        // The preview accepts input, so an answer can be tried out.
        QVERIFY(page->isInputEnabled());
        const int before = f.searches();
        AppButton *close = nullptr;
        QTRY_VERIFY((close = visibleButton("Close")));
        close->click();
        await(std::move(task));
        QCOMPARE(f.searches(), before);
    }

    // A stem with a script and an image handler previews as its text: nothing of the script shows
    // (nor runs: the page is native rich text, no web view).
    void previewRunsNoScript()
    {
        Fixture f;
        f.module().addQuestion(QuestionsModule::questionRecord(
            "q-script", "ESSAY", "<p>Rivers</p><script>document.title = 'ran'; alert('ran');</script>"
                                 "<img src=\"x\" onerror=\"alert('ran')\">"));
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 1);
        auto task = screen->preview(0);
        quizzes::QuizQuestionPage *page = nullptr;
        QTRY_VERIFY((page = findAnywhere<quizzes::QuizQuestionPage>("question-preview-page")));
        // Gathers the text of both widget kinds that could show the stem, visible or not, so
        // script text cannot hide in either.
        QString shown;
        for (auto *text : page->findChildren<QTextEdit *>()) {
            shown += text->toPlainText();
        }
        for (auto *label : page->findChildren<QLabel *>()) {
            shown += label->text();
        }
        // Without this check an empty page would pass the two that follow.
        QVERIFY(shown.contains("Rivers"));
        QVERIFY(!shown.contains("alert"));
        QVERIFY(!shown.contains("document.title"));
        QCOMPARE(page->window()->windowTitle().contains("ran"), false);
        AppButton *close = nullptr;
        QTRY_VERIFY((close = visibleButton("Close")));
        close->click();
        await(std::move(task));
    }
};

// Provides a main with a QApplication, which widgets need. The moc file is included below it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(QuestionBankScreenTest)
#include "tst_question_bank_screen.moc"
