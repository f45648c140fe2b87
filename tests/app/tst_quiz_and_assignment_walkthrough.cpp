// The demo student's quiz and assignment in the real program, offscreen against the demo service.
// The timed quiz from the lesson player: every kind of question answered, one flagged, the quiz
// left and resumed with every answer back, submitted, its review read, "Done", and the outline's
// progress moved once the player is left. Its pictures (a question's photo, answers that are
// photos) load through the app's own image cache from the service; an attempt left to run out of
// time ends in its result. An assignment: its text kept over a restart of the program, then handed
// in with a file: "Submission received." and the submission in its history.

#include "core/errors/snack_bar.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/router/router.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "features/assignments/presentation/assignment_lesson_view.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/presentation/screens/lesson_viewer_screen.h"
#include "features/quizzes/application/quiz_providers.h"
#include "features/quizzes/presentation/quiz_answer_inputs.h"
#include "features/quizzes/presentation/quiz_attempt_screen.h"
#include "features/quizzes/presentation/quiz_intro_screen.h"
#include "features/quizzes/presentation/quiz_page_route.h"
#include "features/quizzes/presentation/quiz_question_page.h"
#include "features/quizzes/presentation/quiz_result_view.h"
#include "features/quizzes/presentation/quiz_text_views.h"
#include "support/await.h"
#include "support/demo_app.h"
#include "support/quizzes_module.h"
#include "support/open_dialogs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace vardek;
using namespace vardek::quizzes;

namespace {

constexpr int waitMs = 30000;

// Whether a widget of the given name under `root` was shown at some moment: a banner that the
// next answer replaces may come and go between two looks of a QTRY loop.
class ShownAtSomeMoment : public QObject {
public:
    ShownAtSomeMoment(QWidget *root, QString name) : root_(root), name_(std::move(name))
    {
        qApp->installEventFilter(this);
    }
    ~ShownAtSomeMoment() override { qApp->removeEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == name_) {
            auto *widget = qobject_cast<QWidget *>(watched);
            seen_ = seen_ || (widget && root_ && root_->isAncestorOf(widget));
        }
        return false;
    }

private:
    QPointer<QWidget> root_;
    QString name_;
    bool seen_ = false;
};

template <typename T>
T *shown(QWidget &root)
{
    return vardek::test::firstShown<T>(root);
}

std::optional<course_content::OutlineLessonProgress> outlineProgress(state::Container &container, const QString &courseId,
                                                                     const QString &lessonId)
{
    const auto value = container.read(course_content::courseOutlineProvider(courseId));
    if (const course_content::CourseOutline *outline = value.valueOrNull()) {
        for (const course_content::OutlineLesson &lesson : outline->allLessons()) {
            if (lesson.id == lessonId) {
                return lesson.progress;
            }
        }
    }
    return std::nullopt;
}

QuizQuestionPage *questionPage(QuizAttemptScreen *screen, const QString &questionId)
{
    for (QuizQuestionPage *page : screen->questionPages()) {
        if (page->question().questionId == questionId) {
            return page;
        }
    }
    return nullptr;
}

void choose(QuizQuestionPage *page, const QStringList &optionIds)
{
    for (OptionCard *card : page->choiceInput()->cards()) {
        if (optionIds.contains(card->optionId())) {
            card->tap();
        }
    }
}

void pair(QuizQuestionPage *page, const QList<std::pair<QString, QString>> &pairs)
{
    for (const auto &[left, right] : pairs) {
        for (const QString &id : {left, right}) {
            for (MatchChip *chip : page->matchingInput()->chips()) {
                if (chip->optionId() == id) {
                    chip->tap();
                }
            }
        }
    }
}

void type(QuizQuestionPage *page, const QString &text)
{
    page->textField()->editor()->setFocus();
    QTest::keyClicks(page->textField()->editor(), text);
}

QStringList chosen(QuizQuestionPage *page)
{
    QStringList ids;
    for (OptionCard *card : page->choiceInput()->cards()) {
        if (card->isChosen()) {
            ids << card->optionId();
        }
    }
    return ids;
}

} // namespace

class QuizAndAssignmentWalkthroughTest : public QObject {
    Q_OBJECT

    // The attempt page over the player, once its questions are shown.
    static QuizAttemptScreen *attemptPage(QWidget &window)
    {
        QuizAttemptScreen *screen = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                auto *route = window.findChild<QuizPageRoute *>();
                screen = route && !route->isClosing() ? qobject_cast<QuizAttemptScreen *>(route->page()) : nullptr;
                return screen && (!screen->questionPages().isEmpty() || screen->resultView());
            },
            waitMs);
        return opened ? screen : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { setShouldReduceMotion(true); }

    void theTimedQuizFromStartToReview()
    {
        const QString course = QStringLiteral("course-001");
        const QString lesson = QStringLiteral("lesson-001-03");
        test::DemoApp demo;
        demo.start({1280, 800});
        // The essay is graded as soon as the attempt is read again (the demo waits 30 s).
        demo.service.module<test::QuizzesModule>()->setEssayGradingDelay(std::chrono::seconds(0));
        QVERIFY(demo.signIn(demo.student()));
        state::Container &container = demo.container();
        QWidget &window = demo.window();

        demo.router().push("/courses/" + course);
        QTRY_VERIFY_WITH_TIMEOUT(container.read(course_content::courseOutlineProvider(course)).hasValue(), waitMs);
        QVERIFY(!outlineProgress(container, course, lesson));
        demo.router().push("/courses/" + course + "/lessons/" + lesson);

        // The intro in the player: the quiz's facts and "Start quiz".
        QuizIntroScreen *intro = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((intro = shown<QuizIntroScreen>(window)) && intro->startButton(), waitMs);
        QVERIFY(shown<course_content::LessonViewerScreen>(window));
        QCOMPARE(intro->startButton()->text(), QStringLiteral("Start quiz"));
        // The lesson carries the quiz's own settings: 3 minutes, 5 questions a page.
        const QString facts = intro->factTexts().join(" | ");
        QVERIFY2(facts.contains("3 minutes") && facts.contains("5 questions per page"), qPrintable(facts));
        intro->startButton()->click();
        QuizAttemptScreen *screen = attemptPage(window);
        QVERIFY(screen);
        QVERIFY(screen->countdown());
        QCOMPARE(screen->questionPages().size(), 5);

        // Page 1: single and multiple choice, true or false, yes or no, a short answer; one flag.
        choose(questionPage(screen, "ms-q01"), {"ms-q01-a"});
        choose(questionPage(screen, "ms-q02"), {"ms-q02-a", "ms-q02-b", "ms-q02-d"});
        choose(questionPage(screen, "ms-q03"), {"ms-q03-t"});
        choose(questionPage(screen, "ms-q04"), {"ms-q04-y"});
        type(questionPage(screen, "ms-q05"), "BD");
        questionPage(screen, "ms-q04")->flagButton()->click();
        screen->primaryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(questionPage(screen, "ms-q06"), waitMs);

        // Page 2: matching, drag-and-drop matching, an essay, choices with photos.
        pair(questionPage(screen, "ms-q06"), {{"ms-q06-a1", "ms-q06-a2"}, {"ms-q06-b1", "ms-q06-b2"}, {"ms-q06-c1", "ms-q06-c2"}});
        pair(questionPage(screen, "ms-q07"), {{"ms-q07-a1", "ms-q07-a2"}, {"ms-q07-b1", "ms-q07-b2"}});
        type(questionPage(screen, "ms-q08"), "I would file a report in the incident system the same shift.");
        choose(questionPage(screen, "ms-q09"), {"ms-q09-a"});
        choose(questionPage(screen, "ms-q10"), {"ms-q10-a", "ms-q10-c"});
        QCOMPARE(questionPage(screen, "ms-q06")->pairs().size(), 3);

        // Leaving keeps everything: the page's answers are saved first.
        screen->handleBackRequest();
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QuizPageRoute *>(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(intro->startButton()->text(), QStringLiteral("Resume attempt"), waitMs);
        intro->startButton()->click();
        screen = attemptPage(window);
        QVERIFY(screen);
        QCOMPARE(chosen(questionPage(screen, "ms-q01")), QStringList{"ms-q01-a"});
        QCOMPARE(chosen(questionPage(screen, "ms-q02")), (QStringList{"ms-q02-a", "ms-q02-b", "ms-q02-d"}));
        QCOMPARE(questionPage(screen, "ms-q05")->answerText(), QStringLiteral("BD"));
        QVERIFY(questionPage(screen, "ms-q04")->question().flagged);
        QCOMPARE(questionPage(screen, "ms-q04")->flagButton()->toolTip(), QStringLiteral("Unflag question"));
        screen->primaryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(questionPage(screen, "ms-q06"), waitMs);
        QCOMPARE(questionPage(screen, "ms-q06")->pairs().size(), 3);
        QCOMPARE(questionPage(screen, "ms-q07")->pairs().size(), 2);
        QCOMPARE(questionPage(screen, "ms-q08")->answerText(),
                 QStringLiteral("I would file a report in the incident system the same shift."));
        QCOMPARE(chosen(questionPage(screen, "ms-q10")), (QStringList{"ms-q10-a", "ms-q10-c"}));

        // Page 3, then the submission.
        screen->primaryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(questionPage(screen, "ms-q12"), waitMs);
        choose(questionPage(screen, "ms-q11"), {"ms-q11-f"});
        type(questionPage(screen, "ms-q12"), "liver");
        QCOMPARE(screen->primaryButton()->text(), QStringLiteral("Submit quiz"));
        screen->primaryButton()->click();
        AppButton *confirm = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((confirm = window.findChild<AppButton *>("quiz-submit-confirm")), waitMs);
        confirm->click();

        // The essay waits for grading; "Done" hands the status to the player.
        QTRY_VERIFY_WITH_TIMEOUT(screen->resultView(), waitMs);
        QuizResultView *result = screen->resultView();
        QVERIFY(result->reviewCards().isEmpty());
        const QString progress = "/courses/" + course + "/lessons/" + lesson + "/progress";
        QCOMPARE(demo.service.count("PUT", progress), 0);
        result->doneButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QuizPageRoute *>(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(demo.service.count("PUT", progress), 1, waitMs);
        const QJsonObject sent = demo.service.last("PUT", progress)->jsonObject();
        QCOMPARE(sent.value("status").toString(), QStringLiteral("IN_PROGRESS"));
        QCOMPARE(sent.value("progressPercent").toInt(), 50);

        // Once graded, the attempt in the history opens for review: a card per question.
        AppPressable *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget *candidate : intro->attemptTiles()) {
                    if (candidate->findChild<QLabel *>("quiz-attempt-title")->text().contains("Score: ")) {
                        tile = qobject_cast<AppPressable *>(candidate);
                    }
                }
                return tile != nullptr;
            }(),
            waitMs);
        QTest::mouseClick(tile, Qt::LeftButton);
        screen = attemptPage(window);
        QVERIFY(screen && screen->resultView());
        QTRY_COMPARE_WITH_TIMEOUT(screen->resultView()->reviewCards().size(), 12, waitMs);
        screen->resultView()->doneButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QuizPageRoute *>(), waitMs);
        QCOMPARE(demo.service.count("PUT", progress), 1);

        // Leaving the player: the outline is read again and shows the quiz under way.
        shown<course_content::LessonViewerScreen>(window)->back();
        QTRY_COMPARE_WITH_TIMEOUT(demo.router().currentLocation().path, "/courses/" + course, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(outlineProgress(container, course, lesson).has_value(), waitMs);
        QCOMPARE(outlineProgress(container, course, lesson)->status, course_content::LessonProgressStatus::inProgress);
        QCOMPARE(outlineProgress(container, course, lesson)->progressPercent, 50);
    }

    // The pictures of the timed quiz in the attempt page, which the player opens over the window:
    // the first question's photo and the photos that are the ninth question's answers are fetched
    // from the service and shown.
    void theTimedQuizShowsItsPictures()
    {
        const QString course = QStringLiteral("course-001");
        const QString lesson = QStringLiteral("lesson-001-03");
        test::DemoApp demo;
        demo.start({1280, 800});
        QVERIFY(demo.signIn(demo.student()));
        QWidget &window = demo.window();
        demo.router().push("/courses/" + course + "/lessons/" + lesson);
        QuizIntroScreen *intro = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((intro = shown<QuizIntroScreen>(window)) && intro->startButton(), waitMs);
        intro->startButton()->click();
        QuizAttemptScreen *screen = attemptPage(window);
        QVERIFY(screen);

        const auto photosOf = [&](const QString &questionId) {
            QuizQuestionPage *page = questionPage(screen, questionId);
            return page ? page->findChildren<QuizPhoto *>() : QList<QuizPhoto *>();
        };
        QCOMPARE(photosOf("ms-q01").size(), 1);
        QuizPhoto *stem = photosOf("ms-q01").first();
        QTRY_COMPARE_WITH_TIMEOUT(stem->status(), CachedNetworkImage::Status::ready, waitMs);
        QVERIFY(!stem->image().isNull());
        QVERIFY(stem->height() > 0);
        QCOMPARE(demo.service.count("GET", "/demo-media/ward-chart.png"), 1);

        screen->primaryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(questionPage(screen, "ms-q09"), waitMs);
        const QList<QuizPhoto *> answers = photosOf("ms-q09");
        QCOMPARE(answers.size(), 3);
        for (QuizPhoto *photo : answers) {
            QTRY_COMPARE_WITH_TIMEOUT(photo->status(), CachedNetworkImage::Status::ready, waitMs);
        }
        for (const char *name : {"fridge", "shelf", "trolley"}) {
            QCOMPARE(demo.service.count("GET", QStringLiteral("/demo-media/%1.png").arg(QLatin1String(name))), 1);
        }
    }

    // An attempt left to run out: the answers on their way are sent, the attempt is read until the
    // service has closed it, and its result replaces the questions.
    void anAttemptLeftToRunOutShowsItsResult()
    {
        const QString course = QStringLiteral("course-001");
        const QString lesson = QStringLiteral("lesson-001-03");
        test::DemoApp demo;
        demo.start({1280, 800});
        QVERIFY(demo.signIn(demo.student()));
        QWidget &window = demo.window();
        demo.router().push("/courses/" + course + "/lessons/" + lesson);
        QuizIntroScreen *intro = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((intro = shown<QuizIntroScreen>(window)) && intro->startButton(), waitMs);
        intro->startButton()->click();
        QuizAttemptScreen *screen = attemptPage(window);
        QVERIFY(screen);
        choose(questionPage(screen, "ms-q01"), {"ms-q01-a"});
        // The service's deadline comes a moment from now; the next answer tells the page.
        auto *quizzes = demo.service.module<test::QuizzesModule>();
        const auto held = demo.container().read(quizAttemptControllerProvider(screen->key()));
        QVERIFY(held.valueOrNull());
        const QString id = held.valueOrNull()->attempt.id;
        // The banner says the time is up until the service's verdict replaces the questions,
        // which on loopback may be at once.
        const ShownAtSomeMoment timeUpBanner(screen, QStringLiteral("quiz-expiry-banner"));
        quizzes->setRemaining(id, std::chrono::milliseconds(1500));
        choose(questionPage(screen, "ms-q03"), {"ms-q03-t"});
        QTRY_VERIFY_WITH_TIMEOUT(screen->resultView(), waitMs);
        QVERIFY(timeUpBanner.seen());
        const QJsonArray questions = quizzes->attemptJson(id)["questions"].toArray();
        QVERIFY(questions.at(0)["yourAnswer"].isObject());
        QVERIFY(questions.at(2)["yourAnswer"].isObject());
        QVERIFY(!screen->resultView()->unsavedNotice()->isVisibleTo(screen->resultView()));
        screen->resultView()->doneButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QuizPageRoute *>(), waitMs);
    }

    // The service ends the session while the attempt page and its "Submit quiz?" dialog are open
    // over the player: both go with the player, and nothing of the quiz is asked for afterwards
    // (the attempt's controller is not built again for a page that is gone).
    void aSessionEndDuringAQuizTakesTheAttemptPageAndItsDialog()
    {
        const QString course = QStringLiteral("course-001");
        const QString lesson = QStringLiteral("lesson-001-03");
        test::DemoApp demo;
        demo.start({1280, 800});
        QVERIFY(demo.signIn(demo.student()));
        QWidget &window = demo.window();
        demo.router().push("/courses/" + course + "/lessons/" + lesson);
        QuizIntroScreen *intro = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((intro = shown<QuizIntroScreen>(window)) && intro->startButton(), waitMs);
        intro->startButton()->click();
        QuizAttemptScreen *screen = attemptPage(window);
        QVERIFY(screen);
        for (int page = 0; page < 2; ++page) {
            screen->primaryButton()->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(screen->primaryButton()->text(), QStringLiteral("Submit quiz"), waitMs);
        screen->primaryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<AppButton *>("quiz-submit-confirm"), waitMs);
        const QPointer<QuizPageRoute> route = window.findChild<QuizPageRoute *>();
        const QPointer<AppModalRoute> dialog = AppModalRoute::of(window.findChild<AppButton *>("quiz-submit-confirm"));
        QVERIFY(route && dialog);

        // The account is disabled: the next refresh is refused and the session ends.
        demo.service.setAccountDisabled(demo.student().id, true);
        demo.service.expireAccessTokens();
        const auto api = demo.container().read(apiClientProvider);
        try {
            test::await(api->get(QStringLiteral("/auth/me")));
        } catch (const ApiException &) {
            // The expected refusal (unless a read of the page met it first).
        }
        QTRY_COMPARE_WITH_TIMEOUT(demo.location(), QStringLiteral("/login"), waitMs);
        const int ended = demo.service.last("POST", "/auth/refresh")->sequence;

        QTRY_VERIFY_WITH_TIMEOUT(!route, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, waitMs);
        QVERIFY(!shown<QuizAttemptScreen>(window));
        test::processEventsFor(std::chrono::milliseconds(300));
        QStringList quizRequests;
        for (const test::RecordedRequest &request : demo.service.server().requests()) {
            if (request.sequence > ended && request.path.contains(QStringLiteral("/quiz"))) {
                quizRequests << QString::fromLatin1(request.method) + u' ' + request.path;
            }
        }
        QVERIFY2(quizRequests.isEmpty(), qPrintable(quizRequests.join(QStringLiteral(", "))));
    }


    void anAssignmentKeepsItsTextOverARestartAndTakesAFile()
    {
        const QString course = QStringLiteral("course-006");
        const QString lesson = QStringLiteral("lesson-006-07");
        const QString path = "/courses/" + course + "/lessons/" + lesson;
        const QString text = QStringLiteral("An assistant could draft the weekly rota; I would check it against the leave list.");
        test::DemoApp demo;
        demo.start({1280, 800});
        QVERIFY(demo.signIn(demo.student()));

        demo.router().push(path);
        assignments::AssignmentLessonView *pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pane = shown<assignments::AssignmentLessonView>(demo.view())), waitMs);
        pane->textField()->setFocus();
        QTest::keyClicks(pane->textField(), text);
        const QString drafts = QDir(demo.platform.directories->applicationSupport()).filePath("assignment-text-drafts.json");
        QTRY_VERIFY_WITH_TIMEOUT(QFile(drafts).exists(), waitMs);

        // The next run of the program restores the session and the text.
        demo.restart();
        QTRY_COMPARE_WITH_TIMEOUT(demo.router().currentLocation().path, QStringLiteral("/home"), waitMs);
        demo.router().push(path);
        QTRY_VERIFY_WITH_TIMEOUT((pane = shown<assignments::AssignmentLessonView>(demo.view())), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(pane->textField()->toPlainText(), text, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(pane->historyEntries().isEmpty() && pane->submitButton(), waitMs);

        // A file from the picker, then the submission.
        QTemporaryDir files;
        const QString file = files.filePath("proposal.pdf");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("%PDF-1.4\n% project proposal\n");
        out.close();
        demo.platform.filePicker->answerFiles({file});
        pane->attachButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(pane->pickedFile(), std::optional<QString>(file), waitMs);
        pane->submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(SnackBarHost::of(demo.view()).current()
                                     && SnackBarHost::of(demo.view()).current()->text() == QStringLiteral("Submission received."),
                                 waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(pane->historyEntries().size(), 1, waitMs);
        QVERIFY(pane->textField()->toPlainText().isEmpty());
        QCOMPARE(demo.service.count("POST", path + "/assignment/submissions"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(demo.service.count("PUT", path + "/progress"), 1, waitMs);
    }
};

QTEST_MAIN(QuizAndAssignmentWalkthroughTest)
#include "tst_quiz_and_assignment_walkthrough.moc"
