// The quiz attempt page offscreen against the fake service: leaving with unsaved answers, saves
// in the background, the end of the time limit, checks, restored drafts, the answered count, the
// busy buttons, the result (its refresh and its layout), the empty quiz, paging and how the page
// closes.

#include "core/errors/snack_bar.h"
#include "core/network/server_clock.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/panels/panel_illustration.h"
#include "features/auth/domain/auth_state.h"
#include "features/quizzes/application/quiz_providers.h"
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"
#include "features/quizzes/presentation/quiz_answer_inputs.h"
#include "features/quizzes/presentation/quiz_attempt_screen.h"
#include "features/quizzes/presentation/quiz_navigation.h"
#include "features/quizzes/presentation/quiz_question_page.h"
#include "features/quizzes/presentation/quiz_result_view.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/quizzes_module.h"
#include "support/test_app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vardek;
using namespace vardek::quizzes;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

const QString kCourse = QStringLiteral("course-1");
const QString kLesson = QStringLiteral("lesson-1");

struct Fixture {
    explicit Fixture(std::optional<int> timeLimit = std::nullopt, QJsonValue perPage = 1, QSize window = {1000, 800})
    {
        ServerClock::resetForTests();
        ServerClock::setDeviceClock(&clock);
        FakeQuiz quiz = QuizzesModule::sampleQuiz(kCourse, kLesson);
        quiz.timeLimitSeconds = timeLimit;
        quiz.questionsPerPage = perPage;
        module().addQuiz(quiz);
        app.storeSession(app.student());
        app.authState();
        if (!QTest::qWaitFor([this] { return app.keychain->entries().contains(QStringLiteral("murvex.user_id")); },
                             10000)) {
            qWarning("the chat session was not stored");
        }
        store = std::make_shared<QuizDraftStore>([this] { return drafts.path(); }, &clock, false);
        app.container->overrideWithValue(quizDraftStoreProvider, store);
        host.resize(window);
        host.show();
    }
    ~Fixture()
    {
        // The page's end writes the drafts; let that finish while the folder still exists.
        delete route;
        test::await(store->flush());
        ServerClock::setDeviceClock(nullptr);
        ServerClock::resetForTests();
    }

    QuizzesModule &module() { return *app.service.module<QuizzesModule>(); }
    std::shared_ptr<QuizRepository> repository() { return app.container->read(quizRepositoryProvider); }
    QString startAhead() { return await(repository()->startAttempt(kCourse, kLesson)).id; }
    QString path(const QString &rest) const { return QuizzesModule::attemptsPath(kCourse, kLesson) + rest; }

    // Opens the page over the window and waits for its first content.
    QuizAttemptScreen *open(std::optional<QString> review = std::nullopt)
    {
        screen = new QuizAttemptScreen(*app.container, kCourse, kLesson, review);
        route = QuizPageRoute::open(&host, screen, {});
        closed = route->result();
        if (!QTest::qWaitFor([this] {
                return !screen->questionPages().isEmpty() || screen->resultView() || screen->emptyView()
                       || screen->errorView();
            },
                             10000)) {
            throw std::runtime_error("the page did not load");
        }
        return screen;
    }
    QuizQuestionPage *page(int i = 0) const { return screen->questionPages().at(i); }
    AppModalRoute *dialog() const { return host.findChild<AppModalRoute *>(); }
    QString snack() const
    {
        AppSnackBar *bar = SnackBarHost::of(const_cast<QWidget &>(host)).current();
        return bar ? bar->text() : QString();
    }
    QuizAttemptController &controller() const
    {
        return state::notifierOf(*app.container, quizAttemptControllerProvider(screen->key()));
    }
    QuizQuestionPage *pageOf(const QString &questionId) const
    {
        for (QuizQuestionPage *candidate : screen->questionPages()) {
            if (candidate->question().questionId == questionId) {
                return candidate;
            }
        }
        return nullptr;
    }
    void type(const QString &questionId, const QString &text) const
    {
        QuizQuestionPage *target = pageOf(questionId);
        target->textField()->editor()->setFocus();
        QTest::keyClicks(target->textField()->editor(), text);
    }
    QList<QString> answerPuts()
    {
        QList<QString> out;
        for (const RecordedRequest &request : app.service.server().requests()) {
            if (request.method == "PUT" && request.path.contains("/answers/") && !request.path.endsWith("/flag")) {
                out << request.path.section('/', -1);
            }
        }
        return out;
    }

    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    QTemporaryDir drafts;
    std::shared_ptr<QuizDraftStore> store;
    QWidget host;
    QuizAttemptScreen *screen = nullptr;
    QPointer<QuizPageRoute> route;
    SharedFuture<std::optional<QVariant>> closed;
};

} // namespace

class QuizAttemptScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Leaving: "nothing", "saved", "discard", "stay", "outside".
    void leaving_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("nothing unsaved") << "nothing" << true << false;
        QTest::newRow("an answer the service takes") << "saved" << true << false;
        QTest::newRow("a failed save, Discard") << "discard" << true << true;
        QTest::newRow("a failed save, Stay") << "stay" << false << true;
        QTest::newRow("a failed save, a tap outside") << "outside" << false << true;
    }

    void leaving()
    {
        QFETCH(QString, situation);
        QFETCH(bool, closes);
        QFETCH(bool, dialog);
        Fixture f;
        const QString id = f.startAhead();
        f.open();
        if (situation != "nothing") {
            f.page()->choiceInput()->cards().at(0)->tap();
            QCOMPARE(f.screen->pendingAnswers().size(), 1);
        }
        if (situation != "nothing" && situation != "saved") {
            f.module().scriptForever(QuizzesModule::Route::saveAnswer,
                                     FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        }
        f.route->maybePop();
        if (dialog) {
            QTRY_VERIFY(f.dialog());
            QCOMPARE(f.snack(), QString()); // no snack bar while leaving
            if (situation == "discard") {
                f.dialog()->findChild<AppButton *>("quiz-leave-discard")->click();
            } else if (situation == "stay") {
                f.dialog()->findChild<AppButton *>("quiz-leave-stay")->click();
            } else {
                f.dialog()->dismiss();
            }
        }
        if (closes) {
            QCOMPARE(test::awaitFuture(f.closed), std::nullopt);
        } else {
            test::processEventsFor(100ms);
            QVERIFY(!f.closed.isReady());
            QVERIFY(f.route && f.route->isVisible());
        }
        const QList<QString> puts = f.answerPuts();
        QCOMPARE(puts.size(), situation == "nothing" ? 0 : 1);
        if (situation == "discard") {
            // The answer comes back from the draft file on the next visit.
            QCOMPARE(await(f.store->read(id)).keys(), QStringList{"q-single"});
        }
    }

    // At the end of the time limit every unsaved answer, of every page (drafts restored from the
    // file included), goes out in the order it was given, and only then is the attempt read. Here
    // the page opens 0.8 s before the service's deadline: no whole second is left, the first read
    // still finds the attempt open, and the next one, a second later, brings the result.
    void theEndOfTheTimeLimitSendsEverythingThenReadsUntilTheVerdict()
    {
        Fixture f(60);
        const QString id = f.startAhead();
        f.store->stage(id, QuizAnswerMap{{"q-essay", TextAnswerInput{"Because"}},
                                         {"q-single", SelectedOptionsAnswerInput{{"o-b"}}},
                                         {"q-short", TextAnswerInput{"Paris"}}});
        await(f.store->flush());
        f.module().setRemaining(id, 800ms);
        f.open();
        QTRY_COMPARE(f.answerPuts(), QList<QString>({"q-essay", "q-single", "q-short"}));
        QTRY_COMPARE(f.app.service.count("GET", f.path("/" + id)), 1);
        QTRY_VERIFY(!f.controller().isReloading());
        QVERIFY(f.screen->expiryBanner()->isVisibleTo(f.screen));
        QCOMPARE(f.screen->expiryText()->text(), "Time is up. Finishing your attempt…");
        f.clock.advance(1s);
        QTRY_VERIFY(f.screen->resultView());
        QCOMPARE(f.app.service.count("GET", f.path("/" + id)), 2);
        bool afterPuts = false;
        for (const RecordedRequest &request : f.app.service.server().requests()) {
            afterPuts = afterPuts || request.path.endsWith("/answers/q-short");
            if (request.method == "GET" && request.path.endsWith("/" + id)) {
                QVERIFY2(afterPuts, "the attempt was read before every answer was sent");
            }
        }
        QCOMPARE(f.module().attemptJson(id)["questions"].toArray().size(), 4);
        // The attempt has ended: its drafts leave the file.
        QTRY_VERIFY(!f.store->attemptIds().contains(id));
        QVERIFY(f.screen->pendingAnswers().isEmpty());
    }

    // Answers given in the last second are still unsaved when the deadline comes; they all reach
    // the service (within its grace period for late saves) before the attempt is read, which
    // closes it: the result counts every one of them.
    void theLastAnswersBeforeTheDeadlineAllCount()
    {
        Fixture f(60, 0);
        f.module().setLateSaveGrace(5s);
        const QString id = f.startAhead();
        f.open();
        f.clock.advance(59500ms);
        f.pageOf("q-single")->choiceInput()->cards().at(0)->tap();
        f.type("q-short", "Paris");
        f.type("q-essay", "Because it matters");
        QCOMPARE(f.screen->pendingAnswers().size(), 3);
        f.clock.advance(500ms);
        QTRY_VERIFY(f.screen->resultView());
        QCOMPARE(f.answerPuts(), QList<QString>({"q-single", "q-short", "q-essay"}));
        QCOMPARE(f.screen->resultView()->unsavedNotice()->isVisibleTo(f.screen->resultView()), false);
        const QJsonArray questions = f.module().attemptJson(id)["questions"].toArray();
        int answered = 0;
        for (const QJsonValue &question : questions) {
            answered += question["yourAnswer"].isObject() ? 1 : 0;
        }
        QCOMPARE(answered, 3);
    }

    // Answers the service no longer takes when the time is up are said on the result, and their
    // drafts go with the attempt.
    void refusedAnswersAreSaidOnTheResult()
    {
        Fixture f(60, 0);
        const QString id = f.startAhead();
        f.open();
        f.clock.advance(59500ms);
        f.type("q-short", "Paris");
        f.type("q-essay", "Because");
        f.clock.advance(1s); // past the service's deadline too, and no grace period
        QTRY_VERIFY(f.screen->resultView());
        QuizResultView *result = f.screen->resultView();
        QVERIFY(result->unsavedNotice()->isVisibleTo(result));
        QStringList texts;
        for (QLabel *label : result->unsavedNotice()->findChildren<QLabel *>()) {
            texts << label->text();
        }
        QVERIFY2(texts.contains("Your answers to questions 2 and 4 weren't saved before the time ran out."),
                 qPrintable(texts.join('|')));
        // The attempt has ended: what it did not take leaves the draft file too.
        QTRY_VERIFY(!f.store->attemptIds().contains(id));
    }

    // A read at the end of the time limit that brings time back (the deadline moved) unlocks the
    // page and restarts the countdown; the real deadline then sends and reads again.
    void timeBroughtBackByTheServiceEndsAtTheRealDeadline()
    {
        Fixture f(60);
        const QString id = f.startAhead();
        f.open();
        f.module().setRemaining(id, 90s);
        f.clock.advance(60s);
        QTRY_COMPARE(f.app.service.count("GET", f.path("/" + id)), 1);
        QTRY_VERIFY(!f.screen->expiryBanner()->isVisibleTo(f.screen));
        QVERIFY(f.page()->isInputEnabled());
        QTRY_VERIFY(f.screen->countdown());
        f.page()->choiceInput()->cards().at(0)->tap();
        f.clock.advance(2s);
        QTRY_VERIFY(f.screen->pendingAnswers().isEmpty());
        f.clock.advance(28s);
        QTRY_VERIFY(f.screen->resultView());
        QCOMPARE(f.answerPuts(), QList<QString>{"q-single"});
        QCOMPARE(f.app.service.count("GET", f.path("/" + id)), 2);
    }

    // An answer is saved in the background a second after the last change: the page stays
    // usable, the draft leaves the file, and the deadline later finds nothing unsent.
    void answersAreSavedInTheBackgroundSoonAfter()
    {
        Fixture f(180, 0);
        const QString id = f.startAhead();
        f.open();
        f.type("q-essay", "First");
        f.clock.advance(QuizAttemptScreen::autosaveDelay - 1ms);
        test::processEventsFor(30ms);
        QVERIFY(f.answerPuts().isEmpty());
        f.clock.advance(1ms);
        QTRY_COMPARE(f.answerPuts(), QList<QString>{"q-essay"});
        QVERIFY(f.pageOf("q-essay")->isInputEnabled());
        QVERIFY(!f.screen->primaryButton()->isBusy());
        QTRY_VERIFY(f.screen->pendingAnswers().isEmpty());
        QTRY_VERIFY(await(f.store->read(id)).isEmpty());
        QCOMPARE(f.module().attemptJson(id)["questions"].toArray().at(3)["yourAnswer"]["answerText"].toString(), "First");
        // Steady typing is saved at least every five seconds.
        for (int i = 0; i < 12; ++i) {
            f.type("q-essay", "x");
            f.clock.advance(500ms);
        }
        QTRY_COMPARE(f.answerPuts().size(), 2);
    }

    // Saving an answer keeps its page: the same card, its field's focus and the list's scroll
    // position stay.
    void aFirstSaveKeepsThePage()
    {
        Fixture f(std::nullopt, 0, QSize(900, 500));
        f.open();
        QuizQuestionPage *essay = f.pageOf("q-essay");
        f.type("q-essay", "Because");
        QScrollBar *bar = f.screen->questionList()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        test::processEventsFor(200ms);
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();
        test::processEventsFor(200ms);
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(await(f.controller().saveAnswerQuietly(TextAnswerInput{"Because"}, QString("q-essay"))));
        test::processEventsFor(200ms);
        QCOMPARE(f.pageOf("q-essay"), essay);
        QCOMPARE(f.screen->questionPages().size(), 4);
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(essay->textField()->editor()->hasFocus());
    }

    // After a restart the attempt opens on its first page; "Finish attempt" sends every draft of
    // the attempt first, those of other pages included, and the drafts then leave the file.
    void finishingSendsTheDraftsOfEveryPage()
    {
        Fixture f(std::nullopt, 2, QSize(1400, 800));
        const QString id = f.startAhead();
        f.store->stage(id, QuizAnswerMap{{"q-essay", TextAnswerInput{"Restored essay"}}});
        await(f.store->flush());
        f.open();
        QTRY_COMPARE(f.screen->pendingAnswers().keys(), QStringList{"q-essay"});
        QTRY_VERIFY(f.screen->panel());
        f.screen->panel()->finishButton()->click();
        AppButton *confirm = nullptr;
        QTRY_VERIFY((confirm = f.host.findChild<AppButton *>("quiz-submit-confirm")));
        QCOMPARE(f.answerPuts(), QList<QString>{"q-essay"});
        confirm->click();
        QTRY_VERIFY(f.screen->resultView());
        QCOMPARE(f.module().attemptJson(id)["questions"].toArray().at(3)["yourAnswer"]["answerText"].toString(),
                 "Restored essay");
        QTRY_VERIFY(!f.store->attemptIds().contains(id));
        await(f.store->flush());
        QFile file(QDir(f.drafts.path()).filePath("quiz-drafts.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!QJsonDocument::fromJson(file.readAll()).object().contains(id));
    }

    // The panel counts every answer of the current page, not only the current question's.
    void thePanelCountsEveryAnswerOfThePage()
    {
        Fixture f(std::nullopt, 0, QSize(1400, 900));
        f.open();
        QTRY_VERIFY(f.screen->panel());
        f.pageOf("q-single")->choiceInput()->cards().at(0)->tap();
        f.type("q-short", "Paris");
        f.type("q-essay", "Because");
        QTRY_COMPARE(f.screen->panel()->countsText(), "3 of 4 answered");
        QVERIFY(f.screen->panel()->tiles().at(1)->state().answered);
        QVERIFY(!f.screen->panel()->tiles().at(2)->state().answered);
        QVERIFY(f.screen->panel()->tiles().at(3)->state().answered);
        QCOMPARE(f.screen->progressCount()->text(), "3 answered");
    }

    // The primary button shows the kit's ring beside "Saving…" while a save runs, and the check
    // button beside "Checking…".
    void busyButtonsShowTheRing()
    {
        Fixture f;
        const QString id = f.startAhead();
        f.open();
        f.page()->choiceInput()->cards().at(0)->tap();
        f.module().script(QuizzesModule::Route::saveAnswer, FakeResponse::fromRoute().withDelay(1s));
        f.screen->primaryButton()->click();
        QTRY_VERIFY(f.screen->primaryButton()->isBusy());
        QCOMPARE(f.screen->primaryButton()->label(), "Saving…");
        QVERIFY(!f.screen->primaryButton()->isEnabled());
        QTRY_COMPARE(f.answerPuts().size(), 1);
        f.clock.advance(1s);
        QTRY_COMPARE(f.screen->progressText()->text(), "Question 2 of 4");
        QVERIFY(!f.screen->primaryButton()->isBusy());

        f.screen->goToPrevious();
        QTRY_COMPARE(f.screen->progressText()->text(), "Question 1 of 4");
        f.page()->choiceInput()->cards().at(1)->tap();
        f.module().script(QuizzesModule::Route::check, FakeResponse::fromRoute().withDelay(1s));
        f.page()->checkButton()->click();
        QTRY_VERIFY(f.page()->checkButton()->isBusy());
        QCOMPARE(f.page()->checkButton()->label(), "Checking…");
        QTRY_COMPARE(f.app.service.count("POST", f.path("/" + id + "/answers/q-single/check")), 1);
        f.clock.advance(1s);
        QTRY_VERIFY(f.page()->reviewSection());
    }

    void theTimeUpBannerLocksThePage()
    {
        Fixture f(60);
        const QString id = f.startAhead();
        f.open();
        // The service still reports the attempt open after its deadline.
        f.module().setRemaining(id, 1h);
        f.module().scriptForever(QuizzesModule::Route::get, FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        f.clock.advance(60s);
        QTRY_VERIFY(f.screen->expiryRetry() && f.screen->expiryRetry()->isVisibleTo(f.screen));
        QCOMPARE(f.screen->expiryText()->text(), "Time is up. We couldn't refresh this attempt.");
        QVERIFY(!f.screen->countdown());
        QVERIFY(!f.page()->isInputEnabled());
        f.app.service.clearScripts();
        f.screen->expiryRetry()->click();
        // The service answers the attempt still open (its own deadline is later): the page goes on.
        QTRY_COMPARE(f.app.service.count("GET", f.path("/" + id)), 2);
        QTRY_VERIFY(!f.screen->expiryBanner()->isVisibleTo(f.screen));
        QVERIFY(f.page()->isInputEnabled());
    }

    void checks_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("neither pending nor saved") << "none";
        QTest::newRow("a pending answer") << "pending";
        QTest::newRow("only a saved answer") << "saved";
    }

    void checks()
    {
        QFETCH(QString, situation);
        Fixture f;
        const QString id = f.startAhead();
        if (situation == "saved") {
            await(f.repository()->submitAnswer(kCourse, kLesson, id, "q-single", SelectedOptionsAnswerInput{{"o-b"}}));
        }
        f.open();
        if (situation == "pending") {
            f.page()->choiceInput()->cards().at(0)->tap();
        }
        f.page()->checkButton()->click();
        const QString checkPath = f.path("/" + id + "/answers/q-single/check");
        if (situation == "none") {
            QTRY_COMPARE(f.snack(), "Choose an answer before checking.");
            QCOMPARE(f.app.service.count("POST", checkPath), 0);
            return;
        }
        QTRY_COMPARE(f.app.service.count("POST", checkPath), 1);
        QCOMPARE(f.app.service.last("POST", checkPath)->jsonObject()["selectedOptionIds"].toArray(),
                 QJsonArray{situation == "pending" ? "o-a" : "o-b"});
        QTRY_VERIFY(f.page()->reviewSection());
        QVERIFY(f.screen->pendingAnswers().isEmpty());
    }

    // A changed answer that could not be saved on leaving ("Discard") comes back on the next
    // visit, also for a question whose earlier answer the service holds: the page shows the
    // change, which is sent again. A draft equal to the saved answer is already saved: it leaves
    // the file.
    void aDiscardedChangeComesBackOnTheNextVisit()
    {
        Fixture f;
        const QString id = f.startAhead();
        await(f.repository()->submitAnswer(kCourse, kLesson, id, "q-single", SelectedOptionsAnswerInput{{"o-a"}}));
        f.open();
        QCOMPARE(f.page()->selectedOptionIds(), QStringList{"o-a"});
        f.page()->choiceInput()->cards().at(1)->tap(); // o-b
        f.module().script(QuizzesModule::Route::saveAnswer, FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        f.route->maybePop();
        QTRY_VERIFY(f.dialog());
        f.dialog()->findChild<AppButton *>("quiz-leave-discard")->click();
        QCOMPARE(test::awaitFuture(f.closed), std::nullopt);
        delete f.route;

        f.store->stage(id, QuizAnswerMap{{"q-single", SelectedOptionsAnswerInput{{"o-b"}}},
                                         {"q-short", TextAnswerInput{"Paris"}},
                                         {"q-gone", TextAnswerInput{"A question the quiz no longer has"}}});
        f.open();
        QTRY_COMPARE(f.screen->pendingAnswers().keys(), (QStringList{"q-single", "q-short"}));
        QCOMPARE(f.page()->selectedOptionIds(), QStringList{"o-b"});
        QCOMPARE(await(f.store->read(id)).keys(), (QStringList{"q-single", "q-short"}));
        // Sent again a moment later.
        f.clock.advance(QuizAttemptScreen::autosaveDelay);
        QTRY_VERIFY(f.screen->pendingAnswers().isEmpty());
        QCOMPARE(f.module().attemptJson(id)["questions"].toArray().at(0)["yourAnswer"]["selectedOptionIds"].toArray(),
                 QJsonArray{"o-b"});
    }

    void aDraftTheServiceAlreadyHoldsLeavesTheFile()
    {
        Fixture f;
        const QString id = f.startAhead();
        await(f.repository()->submitAnswer(kCourse, kLesson, id, "q-single", SelectedOptionsAnswerInput{{"o-a"}}));
        f.store->stage(id, QuizAnswerMap{{"q-single", SelectedOptionsAnswerInput{{"o-a"}}},
                                         {"q-short", TextAnswerInput{"Paris"}}});
        await(f.store->flush());
        f.open();
        QTRY_COMPARE(f.screen->pendingAnswers().keys(), QStringList{"q-short"});
        QCOMPARE(f.page()->selectedOptionIds(), QStringList{"o-a"});
        QCOMPARE(await(f.store->read(id)).keys(), QStringList{"q-short"});
    }

    // Answers that are not attempts give the error view with "Retry", which loads again.
    void answersThatDoNotReadShowTheErrorView_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("malformed JSON") << QByteArray("{\"success\": true, \"data\": {\"id\": ");
        QTest::newRow("a list") << QByteArray("{\"success\": true, \"data\": [1, 2]}");
        QTest::newRow("missing options")
            << QByteArray("{\"success\":true,\"data\":{\"id\":\"a\",\"quizId\":\"q\",\"title\":\"T\","
                          "\"status\":\"IN_PROGRESS\",\"attemptNumber\":1,\"startedAt\":\"2026-01-15T09:00:00Z\","
                          "\"passingScorePercent\":50,\"questions\":[{\"quizQuestionId\":\"x\",\"questionId\":\"y\","
                          "\"type\":\"MCQ_SINGLE\",\"text\":\"t\",\"points\":1}]}}");
    }

    void answersThatDoNotReadShowTheErrorView()
    {
        QFETCH(QByteArray, body);
        Fixture f;
        f.module().script(QuizzesModule::Route::start, FakeResponse::text(200, body, "application/json"));
        f.open();
        QVERIFY(f.screen->errorView());
        QCOMPARE(f.screen->errorView()->message(), "Something went wrong. Please try again.");
        f.screen->errorView()->retryButton()->click();
        QTRY_COMPARE(f.screen->questionPages().size(), 1);
    }

    void anUnknownKindIsAnsweredAsText()
    {
        Fixture f;
        QJsonArray questions = f.module().quiz(kCourse, kLesson)->questions;
        QJsonObject first = questions.at(0).toObject();
        first["type"] = "HOTSPOT";
        questions.replace(0, first);
        f.module().quiz(kCourse, kLesson)->questions = questions;
        f.open();
        QVERIFY(f.page()->textField());
        QCOMPARE(f.page()->headerText(), QString::fromUtf8("Question 1 · Short answer · 2 points"));
    }

    void anEmptyQuizGoesBackWithoutStatus()
    {
        Fixture f;
        f.module().quiz(kCourse, kLesson)->questions = QJsonArray{};
        f.open();
        QVERIFY(f.screen->emptyView());
        f.screen->emptyView()->findChild<AppButton *>("quiz-empty-go-back")->click();
        QCOMPARE(test::awaitFuture(f.closed), std::nullopt);
    }

    void allQuestionsOnOnePage()
    {
        Fixture f(std::nullopt, 0, QSize(700, 900));
        f.open();
        QCOMPARE(f.screen->questionPages().size(), 4);
        QVERIFY(f.screen->questionList());
        QCOMPARE(f.screen->progressText()->text(), QString::fromUtf8("Questions 1–4 of 4"));
        QVERIFY(!f.page(0)->navigation() && f.page(3)->navigation());
        QCOMPARE(f.screen->primaryButton()->label(), "Submit quiz");
        QVERIFY(!f.screen->previousButton());
        QVERIFY(f.screen->strip());
    }

    void oneQuestionPerPage()
    {
        Fixture f(std::nullopt, 1, QSize(700, 900));
        f.open();
        QCOMPARE(f.screen->progressText()->text(), "Question 1 of 4");
        QCOMPARE(f.screen->primaryButton()->label(), "Next");
        f.screen->primaryButton()->click();
        QTRY_COMPARE(f.screen->progressText()->text(), "Question 2 of 4");
        QVERIFY(f.screen->previousButton());
        QCOMPARE(f.screen->titleBar()->label(), "2 / 4");
    }

    // The side panel and the rail in its place change size over 220 ms, anchored top right; at
    // once under reduced motion.
    void wideWindowsShowTheSidePanel_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }

    void wideWindowsShowTheSidePanel()
    {
        QFETCH(bool, reduced);
        setShouldReduceMotion(reduced);
        Fixture f(180, 1, QSize(1400, 800));
        f.open();
        QTRY_VERIFY(f.screen->panel());
        QVERIFY(!f.screen->strip());
        QVERIFY(f.screen->countdown());
        AnimatedSizeBox *column = f.screen->navigationColumn();
        // 300 px in a body of 1366 px or more.
        QTRY_COMPARE(column->width(), 300 + 16);
        QCOMPARE(column->duration(), 220);
        f.screen->panel()->hideButton()->click();
        QTRY_VERIFY(f.screen->rail());
        QCOMPARE(column->isAnimating(), !reduced);
        if (reduced) {
            QCOMPARE(column->sizeHint().width(), 56 + 16);
        }
        QTRY_COMPARE(column->width(), 56 + 16);
        // The rail keeps to the right edge while the column shrinks.
        QCOMPARE(f.screen->rail()->mapTo(column, QPoint(0, 0)).x() + f.screen->rail()->width() + 16, column->width());
        f.screen->rail()->tap();
        QTRY_VERIFY(f.screen->panel());
        QTRY_COMPARE(column->width(), 300 + 16);
        setShouldReduceMotion(std::nullopt);
    }

    void onlyDoneReturnsTheStatus()
    {
        Fixture f;
        const QString id = f.startAhead();
        await(f.repository()->submitAttempt(kCourse, kLesson, id));
        f.open(id);
        QVERIFY(f.screen->resultView());
        f.route->maybePop();
        QCOMPARE(test::awaitFuture(f.closed), std::nullopt);

        f.open(id);
        f.screen->resultView()->doneButton()->click();
        const std::optional<QVariant> result = test::awaitFuture(f.closed);
        QCOMPARE(result->toInt(), int(QuizAttemptStatus::graded));
    }

    // A submitted attempt awaits grading: F5 reads it again and, once graded, the result shows the
    // score and the review in its place; the kit's ring shows while it reads.
    void theAwaitingResultIsReadAgain()
    {
        Fixture f;
        const QString id = f.startAhead();
        await(f.repository()->submitAnswer(kCourse, kLesson, id, "q-essay", TextAnswerInput{"Because"}));
        await(f.repository()->submitAttempt(kCourse, kLesson, id));
        f.open(id);
        QTRY_VERIFY(f.screen->resultView());
        QVERIFY(f.screen->resultView()->summaryCard()->findChild<QLabel *>("quiz-result-awaiting"));
        QVERIFY(f.screen->resultView()->reviewCards().isEmpty());
        f.module().setEssayGradingDelay(std::chrono::seconds(0));
        f.module().script(QuizzesModule::Route::get, FakeResponse::fromRoute().withDelay(1s));
        const int before = f.app.service.count("GET", f.path("/" + id));
        f.screen->resultView()->refresh();
        QVERIFY(f.screen->resultView()->refreshIndicator()->isVisibleTo(f.screen->resultView()));
        QTRY_COMPARE(f.app.service.count("GET", f.path("/" + id)), before + 1);
        f.clock.advance(1s);
        QTRY_VERIFY(f.screen->resultView() && !f.screen->resultView()->reviewCards().isEmpty());
        QVERIFY(f.screen->resultView()->summaryCard()->findChild<QLabel *>("quiz-result-score"));
        QVERIFY(!f.screen->resultView()->isRefreshing());

        // The key itself, in the active window.
        f.module().setEssayGradingDelay(std::nullopt);
        QApplication::setActiveWindow(&f.host);
        const int reads = f.app.service.count("GET", f.path("/" + id));
        QTest::keyClick(f.screen->resultView(), Qt::Key_F5);
        QTRY_COMPARE(f.app.service.count("GET", f.path("/" + id)), reads + 1);
    }

    // The awaiting card's title and text are laid out in full under the illustration, centred,
    // also in a narrow window where they wrap.
    void theAwaitingCardIsLaidOutInFull()
    {
        Fixture f(std::nullopt, 1, QSize(420, 800));
        const QString id = f.startAhead();
        await(f.repository()->submitAnswer(kCourse, kLesson, id, "q-essay", TextAnswerInput{"Because"}));
        await(f.repository()->submitAttempt(kCourse, kLesson, id));
        f.open(id);
        QWidget *card = f.screen->resultView()->summaryCard();
        auto *picture = card->findChild<SvgIllustration *>();
        auto *title = card->findChild<QLabel *>("quiz-result-awaiting");
        auto *text = card->findChild<QLabel *>("quiz-result-awaiting-text");
        QVERIFY(picture && title && text);
        QTRY_VERIFY(title->width() > 0 && title->isVisible());
        test::processEventsFor(300ms);
        QVERIFY2(title->geometry().top() >= picture->geometry().bottom(), "the illustration covers the title");
        QVERIFY2(text->geometry().top() >= title->geometry().bottom(), "the title runs into the text");
        for (QLabel *label : {title, text}) {
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
            QVERIFY(label->width() >= card->width() - 64);
            // Centred: as much free space left of the ink as right of it.
            const QImage picture = label->grab().toImage();
            const QColor background = picture.pixelColor(0, 0);
            int left = picture.width();
            int right = -1;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    if (picture.pixelColor(x, y) != background) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            QVERIFY(right > left);
            QVERIFY2(std::abs(left - (picture.width() - 1 - right)) <= 4,
                     qPrintable(QStringLiteral("%1 free at the left, %2 at the right")
                                    .arg(left)
                                    .arg(picture.width() - 1 - right)));
        }
    }

    void theEmailIsStampedOverTheBody()
    {
        Fixture f;
        f.open();
        QCOMPARE(f.screen->watermark()->email(), f.app.student().email);
        QVERIFY(f.screen->watermark()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

QTEST_MAIN(QuizAttemptScreenTest)
#include "tst_quiz_attempt_screen.moc"
