#pragma once

// The quiz attempt endpoints of the fake provider service, for signed-in callers, under
// "/courses/:courseId/lessons/:lessonId/quiz/attempts" (the attempts path):
//   POST attempts path                                 start: the attempt in progress, or a new one;
//                                                      409 QUIZ_ATTEMPT_LIMIT_REACHED {"maxAttempts"}
//                                                      when none is left
//   GET  attempts path                                 the caller's attempts, oldest first
//   GET  attempts path/:attemptId                      one attempt
//   PUT  attempts path/:attemptId/answers/:questionId  saves an answer
//   POST attempts path/:attemptId/answers/:questionId/check
//                                                      saves, judges and reveals that question
//                                                      (400 when the quiz allows no checks)
//   PUT  attempts path/:attemptId/answers/:questionId/flag   {"flagged"}
//   POST attempts path/:attemptId/submit               grades: choice, matching and short-answer
//                                                      questions are judged; an attempt with an
//                                                      essay stays SUBMITTED until graded
// Deadlines follow the service's clock: an operation on an attempt past its deadline closes it
// with the answers saved so far and answers 409 QUIZ_ATTEMPT_EXPIRED; reading it answers the
// closed attempt. With a grace period for late saves (setLateSaveGrace), answers saved up to that
// long after the deadline are still taken while nothing has closed the attempt yet: a read, a
// flag or a submission past the deadline closes it at once, and the saves after that are refused. The solution (isCorrect, matchKey, feedback, explanation) is revealed only for
// checked questions and in graded attempts.
//
// Failures, delays, dropped connections and hangs per route are scripted on the service with
// script(route, answer) below (or service.script with the route's pattern).
//
//     auto &quizzes = service.addModule<QuizzesModule>();
//     quizzes.addQuiz(QuizzesModule::sampleQuiz("course-1", "lesson-1"));

#include "support/fake_provider_service.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <optional>

namespace vardek::test {

// One quiz lesson with its questions in full (solution fields included).
struct FakeQuiz {
    QString quizId;
    QString courseId;
    QString lessonId;
    QString title;
    std::optional<int> timeLimitSeconds;
    int passingScorePercent = 60;
    int maxAttempts = 3;
    // Sent as it is; null sends null (the client reads 1).
    QJsonValue questionsPerPage = 1;
    bool allowCheck = true;
    // Question objects as an attempt carries them, with "isCorrect", "matchKey", "feedback" on
    // options and "explanation", "correctFeedback", … on questions; short answers keep their
    // accepted texts as options with "isCorrect": true. Options go out in the order given.
    QJsonArray questions;

    // The settings as the lesson's quiz content carries them ("title", "timeLimitSeconds",
    // "passingScorePercent", "maxAttempts", "questionsPerPage").
    QJsonObject lessonContent() const;
};

class QuizzesModule final : public FakeServiceModule {
public:
    enum class Route { start, list, get, saveAnswer, check, flag, submit };

    void install(FakeProviderService &service) override;
    // The demo quizzes: a timed one (3 min, 12 questions of every kind, 5 per page, photos,
    // feedback), an untimed one with checks, and one whose attempts are used up.
    void seedDemoData(FakeProviderService &service) override;

    void addQuiz(FakeQuiz quiz);
    FakeQuiz *quiz(const QString &courseId, const QString &lessonId);
    QList<FakeQuiz> quizzes() const { return quizzes_; }
    // Every quiz lesson of the content module's courses answers: a lesson no quiz names gets the
    // sample quiz under the settings of its lesson content when an attempt is first started
    // (the demo's course outlines hold many more quiz lessons than the hand-made quizzes).
    void setServeEveryQuizLesson(bool serve) { serveEveryQuizLesson_ = serve; }

    // A stored attempt of a user, for tests and demo history: answers are bodies as the client
    // sends them ({"selectedOptionIds"}, {"answerText"}, {"matchedPairs"}).
    struct Seed {
        QString userId;
        QString status = QStringLiteral("IN_PROGRESS");
        QDateTime startedAt;
        QHash<QString, QJsonObject> answers;
        QSet<QString> flagged;
    };
    // Adds an attempt (graded now when its status is GRADED or SUBMITTED); returns its id.
    QString addAttempt(const QString &courseId, const QString &lessonId, Seed seed);
    // The attempt as the service answers it; empty when unknown.
    QJsonObject attemptJson(const QString &attemptId) const;
    int attemptCount(const QString &userId, const QString &courseId, const QString &lessonId) const;
    // Moves an attempt's deadline (and start) so that it ends `remaining` after the service's now.
    void setRemaining(const QString &attemptId, std::chrono::milliseconds remaining);
    // Saves that arrive up to `grace` after the deadline are taken while the attempt is still
    // open (none by default).
    void setLateSaveGrace(std::chrono::milliseconds grace) { lateSaveGrace_ = grace; }
    // Grades essays of submitted attempts `delay` after their submission, when the attempt is next
    // read (demo only; by default essays wait for ever).
    void setEssayGradingDelay(std::optional<std::chrono::seconds> delay) { essayGradingDelay_ = delay; }

    // Scripts an answer (a failure, a delay, a drop or a hang) for the route.
    void script(Route route, FakeResponse answer, int times = 1);
    void scriptForever(Route route, FakeResponse answer);
    static QByteArray method(Route route);
    // The route's pattern relative to "/api/v1".
    static QString pattern(Route route);
    // The attempts path of a lesson.
    static QString attemptsPath(const QString &courseId, const QString &lessonId);

    // A quiz of four questions (single choice, short answer, matching, essay), untimed.
    static FakeQuiz sampleQuiz(const QString &courseId, const QString &lessonId);
    // Question and option objects.
    static QJsonObject option(const QString &id, const QString &text, int position, bool isCorrect = false,
                              const QString &matchKey = {}, const QString &feedback = {});
    static QJsonObject question(const QString &id, const QString &type, const QString &text, int points,
                                const QJsonArray &options);

private:
    struct Attempt {
        QString id;
        QString userId;
        QString courseId;
        QString lessonId;
        int number = 1;
        QString status = QStringLiteral("IN_PROGRESS");
        QDateTime startedAt;
        std::optional<QDateTime> expiresAt;
        std::optional<QDateTime> submittedAt;
        std::optional<QDateTime> gradedAt;
        std::optional<int> score;
        std::optional<bool> passed;
        QHash<QString, QJsonObject> answers;
        QSet<QString> flagged;
        QSet<QString> checked;
        // Submitted through the service (not seeded): the demo's essay grading applies.
        bool live = false;
    };
    struct Verdict {
        std::optional<bool> isCorrect;
        std::optional<int> pointsAwarded;
    };

    FakeResponse start(const RecordedRequest &request, AuthContext &context);
    FakeResponse list(const RecordedRequest &request, AuthContext &context);
    FakeResponse get(const RecordedRequest &request, AuthContext &context);
    FakeResponse saveAnswer(const RecordedRequest &request, AuthContext &context, bool check);
    FakeResponse flag(const RecordedRequest &request, AuthContext &context);
    FakeResponse submit(const RecordedRequest &request, AuthContext &context);

    // The caller's attempt named by the request, or the refusal.
    Attempt *findAttempt(const RecordedRequest &request, AuthContext &context, FakeResponse *refusal);
    // An in-progress attempt past its deadline is closed (graded with what was saved).
    void closeIfExpired(Attempt &attempt);
    void grade(Attempt &attempt);
    void applyEssayGrading(Attempt &attempt);
    Verdict judge(const QJsonObject &question, const QJsonObject &answer) const;
    // Checks an answer body against the question's kind; an error message when it does not fit.
    std::optional<QString> validateAnswer(const QJsonObject &question, const QJsonObject &body) const;
    QJsonObject render(const Attempt &attempt) const;
    QJsonObject renderQuestion(const Attempt &attempt, const QJsonObject &question, bool revealAll) const;
    const FakeQuiz *quizOf(const Attempt &attempt) const;
    QString absoluteMedia(const QString &address) const;
    QDateTime now() const;

    FakeProviderService *service_ = nullptr;
    // The quiz of the lesson, made from the lesson's content when it has none and every quiz
    // lesson answers; none otherwise.
    const FakeQuiz *quizOfLesson(const QString &courseId, const QString &lessonId);

    QList<FakeQuiz> quizzes_;
    bool serveEveryQuizLesson_ = false;
    QList<Attempt> attempts_;
    int nextAttempt_ = 1;
    std::optional<std::chrono::seconds> essayGradingDelay_;
    std::chrono::milliseconds lateSaveGrace_{0};
};

} // namespace vardek::test
