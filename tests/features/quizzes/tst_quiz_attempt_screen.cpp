// The quiz attempt page offscreen against the fake service: leaving with unsaved answers, the end
// of the time limit, checks, restored drafts, the empty quiz, paging and how the page closes.

#include "core/errors/snack_bar.h"
#include "core/network/server_clock.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "core/widgets/feedback/state_views.h"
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

#include <QJsonArray>
#include <QLabel>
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

    // At the end of the time limit every unsaved answer, of every page, goes out in the order it
    // was given, then the attempt is reloaded once and the result replaces the questions.
    void theEndOfTheTimeLimitSendsEverythingThenReloadsOnce()
    {
        Fixture f(60);
        const QString id = f.startAhead();
        f.store->stage(id, QuizAnswerMap{{"q-essay", TextAnswerInput{"Because"}},
                                         {"q-single", SelectedOptionsAnswerInput{{"o-b"}}},
                                         {"q-short", TextAnswerInput{"Paris"}}});
        f.open();
        QTRY_COMPARE(f.screen->pendingAnswers().size(), 3);
        f.clock.advance(60s);
        QTRY_COMPARE(f.answerPuts(), QList<QString>({"q-essay", "q-single", "q-short"}));
        QTRY_VERIFY(f.screen->resultView());
        QCOMPARE(f.app.service.count("GET", f.path("/" + id)), 1);
        int reloadsAfterPuts = 0;
        bool afterPuts = false;
        for (const RecordedRequest &request : f.app.service.server().requests()) {
            afterPuts = afterPuts || request.path.endsWith("/answers/q-short");
            reloadsAfterPuts += afterPuts && request.method == "GET" && request.path.endsWith("/" + id) ? 1 : 0;
        }
        QCOMPARE(reloadsAfterPuts, 1);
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

    // Stored drafts come back for questions the service holds no answer for; a draft for a
    // question answered meanwhile is dropped, from memory and from the file.
    void restoredDraftsAndTheStaleOne()
    {
        Fixture f;
        const QString id = f.startAhead();
        f.store->stage(id, QuizAnswerMap{{"q-single", SelectedOptionsAnswerInput{{"o-b"}}},
                                         {"q-short", TextAnswerInput{"Paris"}}});
        await(f.store->flush());
        await(f.repository()->submitAnswer(kCourse, kLesson, id, "q-single", SelectedOptionsAnswerInput{{"o-a"}}));
        f.open();
        QTRY_COMPARE(f.screen->pendingAnswers().keys(), QStringList{"q-short"});
        // The page shows the saved answer, not the stale draft.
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

    void wideWindowsShowTheSidePanel()
    {
        Fixture f(180, 1, QSize(1400, 800));
        f.open();
        QTRY_VERIFY(f.screen->panel());
        QVERIFY(!f.screen->strip());
        QVERIFY(f.screen->countdown());
        f.screen->panel()->hideButton()->click();
        QTRY_VERIFY(f.screen->rail());
        f.screen->rail()->tap();
        QTRY_VERIFY(f.screen->panel());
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
