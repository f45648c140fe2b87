// The attempt controller against the fake service on a manual clock: the countdown on the
// server's clock, the end of the time limit (answers first, then reads until the service's
// verdict), background saves, which operations are refused in which state, and the paging of the
// questions.

#include "core/network/api_exception.h"
#include "core/network/server_clock.h"
#include "features/auth/domain/auth_state.h"
#include "features/quizzes/application/quiz_providers.h"
#include "quiz_json.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/quizzes_module.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::quizzes;
using namespace vardek::test;
using namespace std::chrono_literals;
namespace qj = vardek::test::quiz_json;

namespace {

const QString kCourse = QStringLiteral("course-1");
const QString kLesson = QStringLiteral("lesson-1");

struct Fixture {
    explicit Fixture(std::optional<int> timeLimit = 180)
    {
        ServerClock::resetForTests();
        ServerClock::setDeviceClock(&clock);
        FakeQuiz quiz = QuizzesModule::sampleQuiz(kCourse, kLesson);
        quiz.timeLimitSeconds = timeLimit;
        module().addQuiz(quiz);
        app.storeSession(app.student());
        app.authState();
        // The chat session that follows the sign-in is stored before the tests move the clock.
        if (!QTest::qWaitFor([this] { return app.keychain->entries().contains(QStringLiteral("murvex.user_id")); },
                             10000)) {
            qWarning("the chat session was not stored");
        }
    }
    ~Fixture()
    {
        subscription.close();
        ServerClock::setDeviceClock(nullptr);
        ServerClock::resetForTests();
    }

    QuizzesModule &module() { return *app.service.module<QuizzesModule>(); }
    AttemptKey key(std::optional<QString> review = std::nullopt) const { return {kCourse, kLesson, review}; }
    // Watches the controller and waits for its first value.
    const QuizAttemptViewState &open(std::optional<QString> review = std::nullopt)
    {
        load(review);
        return state();
    }
    void load(std::optional<QString> review = std::nullopt)
    {
        key_ = key(review);
        subscription = app.container->listen(quizAttemptControllerProvider(key_), [](auto, auto) {});
        if (!QTest::qWaitFor([this] { return !value().isLoading(); }, 10000)) {
            throw std::runtime_error("the attempt did not load");
        }
    }
    state::AsyncValue<QuizAttemptViewState> value() { return app.container->read(quizAttemptControllerProvider(key_)); }
    const QuizAttemptViewState &state()
    {
        const auto held = value();
        if (!held.valueOrNull()) {
            throw std::runtime_error("the controller holds no attempt");
        }
        current_ = *held.valueOrNull();
        return current_;
    }
    QuizAttemptController &controller() { return state::notifierOf(*app.container, quizAttemptControllerProvider(key_)); }
    // An attempt started on the service ahead of the page.
    QString startAhead()
    {
        return await(app.container->read(quizRepositoryProvider)->startAttempt(kCourse, kLesson)).id;
    }
    // The next start answers this attempt as it stands now (in progress even past its deadline).
    void answerStartWith(const QString &attemptId)
    {
        module().script(QuizzesModule::Route::start, FakeProviderService::ok(module().attemptJson(attemptId)));
    }
    int gets(const QString &attemptId) const
    {
        return app.service.count("GET", QuizzesModule::attemptsPath(kCourse, kLesson) + "/" + attemptId);
    }

    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    state::Subscription subscription;
    AttemptKey key_;
    QuizAttemptViewState current_;
};

QuizAttemptViewState pagingState(int questions, int perPage, int index)
{
    QJsonObject json = qj::attempt(qj::questions(questions));
    json["questionsPerPage"] = perPage;
    QuizAttemptViewState state;
    state.attempt = QuizAttempt::fromJson(json);
    state.currentQuestionIndex = index;
    return state;
}

} // namespace

class QuizAttemptControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 0.9 s before the deadline there is no whole second left: the time is up and the attempt is
    // read once; a read that still finds it open (the service's deadline has not come) reads again
    // a second later, and that one brings the service's verdict.
    void aDeadlineNineTenthsOfASecondAwayEndsInTheServicesVerdict()
    {
        Fixture f;
        const QString id = f.startAhead();
        f.module().setRemaining(id, 900ms);
        f.answerStartWith(id);
        const QuizAttemptViewState &opened = f.open();
        QCOMPARE(opened.remainingSeconds, 0);
        QVERIFY(opened.isTimeUp());
        QTRY_COMPARE(f.gets(id), 1);
        QTRY_VERIFY(!f.controller().isReloading());
        test::processEventsFor(100ms);
        QCOMPARE(f.gets(id), 1);
        QCOMPARE(f.state().remainingSeconds, 0);
        QVERIFY(f.state().isInProgress());
        QVERIFY(!f.state().expiryReloadFailed);
        f.clock.advance(1s);
        QTRY_COMPARE(f.gets(id), 2);
        QTRY_VERIFY(!f.state().isInProgress());
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    // While the service keeps the attempt open past the deadline the client computes (its clock
    // estimate runs ahead), the reads come after 1, 2, 4, 8 … s, at most 30 s apart.
    void theReadsAfterTheDeadlineBackOff()
    {
        Fixture f;
        const QString id = f.startAhead();
        f.module().setRemaining(id, -1s);
        f.answerStartWith(id);
        const QJsonObject stillOpen = f.module().attemptJson(id);
        f.module().scriptForever(QuizzesModule::Route::get, FakeProviderService::ok(stillOpen));
        f.open();
        QTRY_COMPARE(f.gets(id), 1);
        QTRY_VERIFY(!f.controller().isReloading());
        QList<int> waits;
        int seconds = 0;
        while (waits.size() < 7 && seconds < 100) {
            const int before = f.gets(id);
            f.clock.advance(1s);
            ++seconds;
            QTRY_VERIFY(!f.controller().isReloading());
            if (f.gets(id) > before) {
                waits << seconds;
                seconds = 0;
            }
        }
        QCOMPARE(waits, (QList<int>{1, 2, 4, 8, 16, 30, 30}));
        QVERIFY(f.state().isTimeUp());
    }

    // A read that brings time back (a deadline moved) restarts the countdown; the next end of the
    // time limit is handled as the first was.
    void aReadWithTimeLeftRestartsTheCountdown()
    {
        Fixture f;
        const QString id = f.startAhead();
        f.module().setRemaining(id, -2s);
        f.answerStartWith(id);
        f.open();
        f.module().setRemaining(id, 30s);
        QTRY_COMPARE(f.gets(id), 1);
        QTRY_COMPARE(f.state().remainingSeconds, 30);
        QVERIFY(!f.state().isTimeUp());
        f.clock.advance(30s);
        QCOMPARE(f.state().remainingSeconds, 0);
        // The tick alone reads nothing (the page sends its answers first, then reads).
        test::processEventsFor(50ms);
        QCOMPARE(f.gets(id), 1);
        await(f.controller().sendThenReload({}));
        QCOMPARE(f.gets(id), 2);
        QVERIFY(!f.state().isInProgress());
    }

    // At the end of the time limit the answers go out one after another and only then is the
    // attempt read; the service's grace period takes them all. Without grace the service refuses
    // them (it closed the attempt at its deadline): the first refusal stops the sending, and every
    // answer not taken is noted on the state for the result.
    void theAnswersGoOutBeforeTheRead_data()
    {
        QTest::addColumn<int>("graceMs");
        QTest::addColumn<QStringList>("unsaved");
        QTest::addColumn<int>("puts");
        QTest::newRow("within the grace period") << 5000 << QStringList{} << 3;
        QTest::newRow("refused") << 0 << QStringList{"q-single", "q-short", "q-essay"} << 1;
    }

    void theAnswersGoOutBeforeTheRead()
    {
        QFETCH(int, graceMs);
        QFETCH(QStringList, unsaved);
        QFETCH(int, puts);
        Fixture f(60);
        f.module().setLateSaveGrace(std::chrono::milliseconds(graceMs));
        f.open();
        const QString id = f.state().attempt.id;
        f.clock.advance(60s);
        f.clock.advance(500ms); // the service's deadline has passed too
        QCOMPARE(f.state().remainingSeconds, 0);
        const QuizAnswerMap answers{{"q-single", SelectedOptionsAnswerInput{{"o-a"}}},
                                    {"q-short", TextAnswerInput{"Paris"}},
                                    {"q-essay", TextAnswerInput{"Because"}}};
        const QStringList saved = await(f.controller().sendThenReload(answers));
        QCOMPARE(saved.size(), 3 - unsaved.size());
        QStringList order;
        for (const RecordedRequest &request : f.app.service.server().requests()) {
            if (request.path.contains("/" + id)) {
                order << QString::fromLatin1(request.method) + " " + request.path.section('/', -1);
            }
        }
        QStringList expected;
        const QStringList ids{"q-single", "q-short", "q-essay"};
        for (int i = 0; i < puts; ++i) {
            expected << "PUT " + ids.at(i);
        }
        expected << "GET " + id;
        QCOMPARE(order, expected);
        QVERIFY(!f.state().isInProgress());
        QCOMPARE(f.state().unsavedAtTimeUp, unsaved);
        QCOMPARE(f.state().attempt.answeredCount(), 3 - unsaved.size());
    }

    // A save in the background leaves the page usable, and its answer, older than a flag's that
    // arrived first, does not take the flag back.
    void aQuietSaveDoesNotLockNorShowAnOlderAnswer()
    {
        Fixture f;
        f.open();
        f.module().script(QuizzesModule::Route::saveAnswer, FakeResponse::fromRoute().withDelay(2s));
        auto quiet = f.controller().saveAnswerQuietly(SelectedOptionsAnswerInput{{"o-a"}}, "q-single");
        const QString save = QuizzesModule::attemptsPath(kCourse, kLesson) + "/" + f.state().attempt.id + "/answers/q-single";
        QTRY_COMPARE(f.app.service.count("PUT", save), 1);
        QVERIFY(!f.state().isSaving);
        QVERIFY(!f.state().isLocked());
        QVERIFY(await(f.controller().flagQuestion(true, "q-essay")));
        QVERIFY(f.state().attempt.questions.at(3).flagged);
        f.clock.advance(2s);
        QVERIFY(await(std::move(quiet)));
        QVERIFY(f.state().attempt.questions.at(3).flagged);
        // Saved all the same: the next answer shows it.
        QVERIFY(await(f.controller().flagQuestion(false, "q-essay")));
        QVERIFY(f.state().attempt.questions.at(0).isAnswered());
    }

    void theCountdownFollowsTheServerClockNotTheTicks()
    {
        Fixture f;
        QCOMPARE(f.open().remainingSeconds, 180);
        f.clock.advance(1s);
        QCOMPARE(f.state().remainingSeconds, 179);
        // Another answer teaches the server's clock 30 s ahead: the next tick reads the clock, it
        // does not count down by one.
        ServerClock::observe(QString::fromLatin1(
            DateHeader::format(f.clock.nowUtc().addSecs(30), HttpDateForm::ImfFixdate)));
        f.clock.advance(1s);
        QCOMPARE(f.state().remainingSeconds, 148);
        f.clock.advance(148s);
        QCOMPARE(f.state().remainingSeconds, 0);
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void aServerClockAheadShortensTheTimeLeft()
    {
        Fixture f;
        f.app.service.server().setDateHeader(DateHeader::fixed(f.clock.nowUtc().addSecs(60)));
        QCOMPARE(f.open().remainingSeconds, 120);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("saveSent");
        QTest::addColumn<bool>("flagSent");
        QTest::addColumn<bool>("submitSent");
        QTest::newRow("running") << "running" << true << true << true;
        QTest::newRow("untimed") << "untimed" << true << true << true;
        QTest::newRow("time up") << "time up" << true << false << false;
        QTest::newRow("expiry reload failed") << "reload failed" << false << false << false;
    }

    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(bool, saveSent);
        QFETCH(bool, flagSent);
        QFETCH(bool, submitSent);
        Fixture f(situation == "untimed" ? std::nullopt : std::optional<int>(180));
        if (situation == "time up" || situation == "reload failed") {
            const QString id = f.startAhead();
            f.module().setRemaining(id, -5s);
            f.answerStartWith(id);
            const QJsonObject stillOpen = f.module().attemptJson(id);
            f.module().script(QuizzesModule::Route::get,
                              situation == "time up" ? FakeProviderService::ok(stillOpen)
                                                     : FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
            f.open();
            QTRY_COMPARE(f.gets(id), 1);
            QTRY_COMPARE(f.state().expiryReloadFailed, situation == "reload failed");
            // Whatever the service does with them, these go out or not.
            f.module().scriptForever(QuizzesModule::Route::saveAnswer, FakeProviderService::ok(stillOpen));
        } else {
            QCOMPARE(f.open().remainingSeconds.has_value(), situation == "running");
        }
        const QString path = QuizzesModule::attemptsPath(kCourse, kLesson) + "/" + f.state().attempt.id;

        QCOMPARE(await(f.controller().saveAnswer(SelectedOptionsAnswerInput{{"o-a"}}, QString("q-single"))), saveSent);
        QCOMPARE(f.app.service.count("PUT", path + "/answers/q-single"), saveSent ? 1 : 0);
        QCOMPARE(await(f.controller().flagQuestion(true, "q-essay")), flagSent);
        QCOMPARE(f.app.service.count("PUT", path + "/answers/q-essay/flag"), flagSent ? 1 : 0);
        await(f.controller().submitAttempt());
        QCOMPARE(f.app.service.count("POST", path + "/submit"), submitSent ? 1 : 0);
        // Moving works in any state.
        f.controller().goToQuestion(2);
        QCOMPARE(f.state().currentQuestionIndex, 2);
    }

    void aSecondSubmissionWhileTheFirstRunsDoesNothing()
    {
        Fixture f;
        f.open();
        f.module().script(QuizzesModule::Route::submit, FakeResponse::fromRoute().withDelay(2s));
        auto first = f.controller().submitAttempt();
        QVERIFY(f.state().isSubmitting);
        QVERIFY(f.state().isLocked());
        auto second = f.controller().submitAttempt();
        const QString submitPath =
            QuizzesModule::attemptsPath(kCourse, kLesson) + "/" + f.state().attempt.id + "/submit";
        QTRY_COMPARE(f.app.service.count("POST", submitPath), 1);
        f.clock.advance(2s);
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(f.app.service.count("POST", QuizzesModule::attemptsPath(kCourse, kLesson) + "/" + f.state().attempt.id + "/submit"), 1);
        QCOMPARE(f.state().attempt.status, QuizAttemptStatus::graded);
        QVERIFY(!f.state().remainingSeconds);
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void aFailedSaveClearsItsFlagAndRethrows()
    {
        Fixture f;
        f.open();
        f.module().script(QuizzesModule::Route::saveAnswer, FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        QVERIFY_THROWS_EXCEPTION(ApiException, await(f.controller().saveAnswer(TextAnswerInput{"x"}, QString("q-short"))));
        QVERIFY(!f.state().isSaving);
        QVERIFY(!f.state().attempt.questions.at(1).isAnswered());
    }

    void anAnswerWithFewerQuestionsClampsTheIndex()
    {
        Fixture f;
        f.open();
        f.controller().goToQuestion(3);
        f.controller().goToQuestion(-1);
        f.controller().goToQuestion(4);
        QCOMPARE(f.state().currentQuestionIndex, 3);
        QJsonObject shorter = qj::attempt(qj::questions(2));
        shorter["id"] = f.state().attempt.id;
        f.module().script(QuizzesModule::Route::saveAnswer, FakeProviderService::ok(shorter));
        QVERIFY(await(f.controller().saveAnswer(SelectedOptionsAnswerInput{{"q1-a"}})));
        QCOMPARE(f.state().currentQuestionIndex, 1);
        // The save answered an untimed attempt: the countdown stops.
        QVERIFY(!f.state().remainingSeconds);
    }

    void aReviewRunsNoTicker()
    {
        Fixture f;
        const QString id = f.startAhead();
        await(f.app.container->read(quizRepositoryProvider)->submitAttempt(kCourse, kLesson, id));
        const QuizAttemptViewState &review = f.open(id);
        QCOMPARE(review.attempt.status, QuizAttemptStatus::graded);
        QVERIFY(!review.remainingSeconds);
        QCOMPARE(f.clock.pendingTimers(), 0);
        QCOMPARE(f.app.service.count("POST", QuizzesModule::attemptsPath(kCourse, kLesson)), 1);
    }

    void aRefusedStartIsTheError()
    {
        Fixture f;
        f.module().script(QuizzesModule::Route::start,
                          FakeProviderService::failure(409, "QUIZ_ATTEMPT_LIMIT_REACHED", "No attempts left",
                                                       QJsonObject{{"maxAttempts", 3}}));
        f.load();
        QVERIFY(f.value().isError());
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void paging_data()
    {
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("previous");
        QTest::addColumn<bool>("last");
        QTest::newRow("question 7 of 12, 5 per page") << 12 << 5 << 6 << 5 << 10 << 0 << false;
        QTest::newRow("question 12 of 12, 5 per page") << 12 << 5 << 11 << 10 << 12 << 5 << true;
        QTest::newRow("first page") << 12 << 5 << 0 << 0 << 5 << 0 << false;
        QTest::newRow("all on one page") << 12 << 0 << 7 << 0 << 12 << 0 << true;
        QTest::newRow("negative: one page") << 12 << -5 << 3 << 0 << 12 << 0 << true;
        QTest::newRow("one per page") << 12 << 1 << 2 << 2 << 3 << 1 << false;
        QTest::newRow("a billion per page") << 12 << 1000000000 << 4 << 0 << 12 << 0 << true;
        QTest::newRow("no questions") << 0 << 5 << 0 << 0 << 0 << 0 << false;
    }

    void paging()
    {
        QFETCH(int, questions);
        QFETCH(int, perPage);
        QFETCH(int, index);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, previous);
        QFETCH(bool, last);
        const QuizAttemptViewState state = pagingState(questions, perPage, index);
        QCOMPARE(state.pageStart(), start);
        QCOMPARE(state.pageEnd(), end);
        QCOMPARE(state.previousPageStart(), previous);
        QCOMPARE(state.isLastPage(), last);
        QCOMPARE(state.questionsOnPage().size(), end - start);
        if (questions == 0) {
            QVERIFY_THROWS_EXCEPTION(std::logic_error, state.currentQuestion());
        }
    }
};

QTEST_GUILESS_MAIN(QuizAttemptControllerTest)
#include "tst_quiz_attempt_controller.moc"
