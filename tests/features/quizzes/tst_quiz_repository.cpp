// The seven quiz requests against the fake service: paths, methods and bodies, what the service
// reveals after a check and a submission, its refusals, and answers that are not attempts.

#include "core/errors/error_presenter.h"
#include "core/network/api_exception.h"
#include "core/network/json_read.h"
#include "features/auth/domain/auth_state.h"
#include "features/quizzes/application/quiz_providers.h"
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

namespace {

const QString kCourse = QStringLiteral("course-1");
const QString kLesson = QStringLiteral("lesson-1");

// Everything a test needs for one signed-in student: the app, its fake service with a single
// sample quiz, and a clock that moves only when told to. The constructor finishes the sign-in, so
// a test can send quiz requests straight away.
struct Fixture {
    // By default the quiz has no time limit and allows three attempts. noAttemptsLeft lowers the
    // second value to 1, and operationsAfterTheDeadlineAreRefused sets a limit of 60 seconds.
    explicit Fixture(std::optional<int> timeLimit = std::nullopt, int maxAttempts = 3)
    {
        FakeQuiz quiz = QuizzesModule::sampleQuiz(kCourse, kLesson);
        quiz.timeLimitSeconds = timeLimit;
        quiz.maxAttempts = maxAttempts;
        module().addQuiz(quiz);
        app.storeSession(app.student());
        app.authState();
        // The chat session that follows the sign-in is stored before the tests move the clock.
        if (!QTest::qWaitFor([this] { return app.keychain->entries().contains(QStringLiteral("murvex.user_id")); },
                             10000)) {
            qWarning("the chat session was not stored");
        }
    }

    // Returns the service's own module by reference, so a quiz added or a response scripted
    // through it is what later requests meet.
    QuizzesModule &module() { return *app.service.module<QuizzesModule>(); }
    std::shared_ptr<QuizRepository> repository() { return app.container->read(quizRepositoryProvider); }
    // The rest is appended as it stands and must bring its own leading slash. Left empty, it gives
    // the path that both listing (GET) and starting (POST) use.
    QString path(const QString &rest = {}) const { return QuizzesModule::attemptsPath(kCourse, kLesson) + rest; }
    // The request must already have been sent, because the result of the lookup is dereferenced at
    // once.
    RecordedRequest last(const QByteArray &method, const QString &rest = {}) const
    {
        return *app.service.last(method, path(rest));
    }

    // Declared before the app, which takes its address: members are built in this order and
    // destroyed in reverse, so the clock outlives the app.
    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
};

// Turns an expected refusal into a value whose code and message can be compared. Other exceptions
// pass through, and a call that succeeds ends in the runtime_error below, so a missing refusal
// cannot go unnoticed.
ApiException apiErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ApiException &error) {
        return error;
    }
    throw std::runtime_error("no ApiException");
}

} // namespace

// Each test builds its own Fixture, so attempts, recorded requests and clock changes do not carry
// over from one to the next.
class QuizRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Takes one attempt from start to grading. The steps build on each other: the id from the
    // start goes into the later paths, and the final history must hold this attempt alone.
    void sevenRequests()
    {
        Fixture f;
        auto repository = f.repository();

        QVERIFY(await(repository->listOwnAttempts(kCourse, kLesson)).isEmpty());
        QCOMPARE(f.app.service.count("GET", f.path()), 1);

        const QuizAttempt started = await(repository->startAttempt(kCourse, kLesson));
        QCOMPARE(started.status, QuizAttemptStatus::inProgress);
        QCOMPARE(started.attemptNumber, 1);
        // Starting sends no body; the path alone names the course and the lesson.
        QVERIFY(f.last("POST").body.isEmpty());
        // A second start hands back the attempt in progress.
        QCOMPARE(await(repository->startAttempt(kCourse, kLesson)).id, started.id);

        const QString attemptPath = "/" + started.id;
        QCOMPARE(await(repository->getAttempt(kCourse, kLesson, started.id)).id, started.id);
        QCOMPARE(f.app.service.count("GET", f.path(attemptPath)), 1);

        const QuizAnswerInput choice = SelectedOptionsAnswerInput{{"o-b"}};
        QuizAttempt saved = await(repository->submitAnswer(kCourse, kLesson, started.id, "q-single", choice));
        QCOMPARE(f.last("PUT", attemptPath + "/answers/q-single").jsonObject(),
                 (QJsonObject{{"selectedOptionIds", QJsonArray{"o-b"}}}));
        // Saving marks the question answered but must not give away whether the choice was right.
        QVERIFY(saved.questions.at(0).isAnswered());
        QVERIFY(!saved.questions.at(0).isRevealed());

        // A check sends the same body with POST to the save path and "/check"; the question's
        // solution comes back, the others stay hidden.
        const QuizAttempt checked = await(repository->checkAnswer(kCourse, kLesson, started.id, "q-single", choice));
        QCOMPARE(f.last("POST", attemptPath + "/answers/q-single/check").jsonObject(),
                 (QJsonObject{{"selectedOptionIds", QJsonArray{"o-b"}}}));
        QVERIFY(checked.questions.at(0).isRevealed());
        // The right option is the one labelled First, so o-b is judged wrong and the check names
        // the right label.
        QCOMPARE(checked.questions.at(0).reviewIsCorrect(), false);
        QCOMPARE(checked.questions.at(0).correctAnswerLabel(), QString("First"));
        QVERIFY(!checked.questions.at(2).isRevealed());

        const QuizAttempt flagged = await(repository->flagQuestion(kCourse, kLesson, started.id, "q-match", true));
        QCOMPARE(f.last("PUT", attemptPath + "/answers/q-match/flag").jsonObject(), (QJsonObject{{"flagged", true}}));
        QVERIFY(flagged.questions.at(2).flagged);

        // One pair is already enough for the matching question to count as answered.
        const QuizAnswerInput pairs = MatchedPairsAnswerInput{{MatchedPair{"m-paris", "m-france"}}};
        saved = await(repository->submitAnswer(kCourse, kLesson, started.id, "q-match", pairs));
        QCOMPARE(f.last("PUT", attemptPath + "/answers/q-match").jsonObject(),
                 (QJsonObject{{"matchedPairs", QJsonArray{QJsonObject{{"firstOptionId", "m-paris"},
                                                                      {"secondOptionId", "m-france"}}}}}));
        QVERIFY(saved.questions.at(2).isAnswered());

        const QuizAttempt submitted = await(repository->submitAttempt(kCourse, kLesson, started.id));
        QVERIFY(f.last("POST", attemptPath + "/submit").body.isEmpty());
        // No essay was written: everything is graded at once and revealed.
        QCOMPARE(submitted.status, QuizAttemptStatus::graded);
        QVERIFY(submitted.score.has_value());
        QVERIFY(submitted.questions.at(2).isRevealed());

        // The repeated start above added nothing, so the list holds one entry, now graded.
        const QList<QuizAttempt> history = await(repository->listOwnAttempts(kCourse, kLesson));
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.at(0).status, QuizAttemptStatus::graded);
    }

    // Only the essay is answered, and that alone keeps the attempt at submitted. Even the first
    // question, a choice question, stays hidden, whereas sevenRequests gets everything revealed
    // because its essay was left empty.
    void anEssayLeavesTheAttemptAwaitingGrading()
    {
        Fixture f;
        auto repository = f.repository();
        const QuizAttempt started = await(repository->startAttempt(kCourse, kLesson));
        await(repository->submitAnswer(kCourse, kLesson, started.id, "q-essay", TextAnswerInput{"Because."}));
        const QuizAttempt submitted = await(repository->submitAttempt(kCourse, kLesson, started.id));
        QCOMPARE(submitted.status, QuizAttemptStatus::submitted);
        QVERIFY(!submitted.questions.at(0).isRevealed());
    }

    void noAttemptsLeft()
    {
        Fixture f(std::nullopt, 1);
        auto repository = f.repository();
        const QuizAttempt started = await(repository->startAttempt(kCourse, kLesson));
        // The submission matters: while an attempt is in progress, another start returns it
        // instead of being refused.
        await(repository->submitAttempt(kCourse, kLesson, started.id));
        const ApiException error = apiErrorOf([&] { await(repository->startAttempt(kCourse, kLesson)); });
        QCOMPARE(error.errorCode(), ErrorCode::quizAttemptLimitReached);
        // The presenter is given nothing but the error, so the limit of 1 in the sentence has to
        // come from there.
        QCOMPARE(ErrorPresenter::messageFor(error), "You've used all 1 attempt(s) for this quiz.");
    }

    void operationsAfterTheDeadlineAreRefused()
    {
        Fixture f(60);
        auto repository = f.repository();
        const QuizAttempt started = await(repository->startAttempt(kCourse, kLesson));
        QCOMPARE(started.expiresAt, started.startedAt.addSecs(60));
        // Saved in time, so that the closed attempt has something to grade.
        await(repository->submitAnswer(kCourse, kLesson, started.id, "q-short", TextAnswerInput{"Paris"}));
        // One second past the limit of 60, without any real waiting.
        f.clock.advance(61s);
        const ApiException error = apiErrorOf([&] {
            await(repository->submitAnswer(kCourse, kLesson, started.id, "q-single", SelectedOptionsAnswerInput{{"o-a"}}));
        });
        QCOMPARE(error.errorCode(), ErrorCode::quizAttemptExpired);
        // The service closed the attempt with what was saved.
        const QuizAttempt closed = await(repository->getAttempt(kCourse, kLesson, started.id));
        QCOMPARE(closed.status, QuizAttemptStatus::graded);
        // The short answer saved in time is graded as correct, while the refused choice left
        // nothing on the first question.
        QCOMPARE(closed.questions.at(1).yourAnswer->isCorrect, true);
        QVERIFY(!closed.questions.at(0).yourAnswer);
    }

    // Left as they are, a slash would split the path segment, a question mark would begin the
    // query and a hash the fragment. Encoded, c/1 becomes c%2F1, l?2 becomes l%3F2 and a#3 becomes
    // a%233.
    void idsArePercentEncoded()
    {
        Fixture f;
        auto repository = f.repository();
        try {
            await(repository->getAttempt("c/1", "l?2", "a#3"));
        } catch (...) {
            // Whatever the service makes of it: only the address sent matters here.
        }
        const QList<RecordedRequest> sent = f.app.service.server().requests();
        // Compares the raw target, since a decoded path would hide whether the characters had been
        // escaped.
        QCOMPARE(sent.last().target, QByteArray("/api/v1/courses/c%2F1/lessons/l%3F2/quiz/attempts/a%233"));
    }

    // All three bodies arrive with status 200, so the failure has to come from reading them: JSON
    // that breaks off, a list where an object belongs, and a question without its options.
    void answersThatAreNotAttempts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("{\"success\": true, \"data\": {");
        QTest::newRow("a list") << QByteArray(R"({"success": true, "data": []})");
        QTest::newRow("missing options") << QByteArray(
            R"({"success":true,"data":{"id":"a","quizId":"q","title":"T","status":"IN_PROGRESS","attemptNumber":1,)"
            R"("startedAt":"2026-01-15T09:00:00Z","passingScorePercent":50,"questions":[{"quizQuestionId":"x",)"
            R"("questionId":"y","type":"MCQ_SINGLE","text":"t","points":1}]}})");
    }

    void answersThatAreNotAttempts()
    {
        QFETCH(QByteArray, body);
        Fixture f;
        // Scripted before the start is sent, so that this body answers it.
        f.module().script(QuizzesModule::Route::start, FakeResponse::text(200, body, "application/json"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(f.repository()->startAttempt(kCourse, kLesson)));
    }

    void historyProviderReadsTheList()
    {
        Fixture f;
        await(f.repository()->startAttempt(kCourse, kLesson));
        const CourseLessonKey key{kCourse, kLesson};
        // Kept in a local so that the provider stays listened to until the test ends. The callback
        // does nothing because the state is read from the container.
        auto subscription = f.app.container->listen(quizAttemptHistoryProvider(key), [](auto, auto) {});
        QTRY_VERIFY(!f.app.container->read(quizAttemptHistoryProvider(key)).isLoading());
        QCOMPARE(f.app.container->read(quizAttemptHistoryProvider(key)).valueOrNull()->size(), 1);
        // The attempt was started directly through the repository, and no start is under way here.
        QVERIFY(!f.app.container->read(quizStartInFlightProvider(key)));
    }
};

// No widget is created, so an application object without a GUI is enough. The moc include that
// follows is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(QuizRepositoryTest)
#include "tst_quiz_repository.moc"
