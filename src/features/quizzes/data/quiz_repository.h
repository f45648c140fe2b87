#pragma once

// The quiz feature's only way to the provider's service: seven operations on the attempts of one
// quiz lesson, each one JSON request under "/courses/<course>/lessons/<lesson>/quiz/attempts",
// each answering with attempt records. The service decides everything about an attempt (new or
// resumed, deadline, score, verdicts, revealed fields); the client sends what the student did.
// Failures pass unchanged as ApiException; an answer that is not an attempt (or a list of them)
// fails with JsonReadError.

#include "features/quizzes/domain/quiz_attempt.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vardek::quizzes {

class QuizRepository {
public:
    virtual ~QuizRepository() = default;

    // POST the attempts path: the attempt now in progress, new or resumed.
    virtual QCoro::Task<QuizAttempt> startAttempt(QString courseId, QString lessonId) = 0;
    // GET the attempts path "/" attempt id.
    virtual QCoro::Task<QuizAttempt> getAttempt(QString courseId, QString lessonId, QString attemptId) = 0;
    // PUT ".../<attempt>/answers/<question>" with the answer's JSON form.
    virtual QCoro::Task<QuizAttempt> submitAnswer(QString courseId, QString lessonId, QString attemptId,
                                                  QString questionId, QuizAnswerInput answer) = 0;
    // POST ".../<attempt>/answers/<question>/check" with the same body as a save.
    virtual QCoro::Task<QuizAttempt> checkAnswer(QString courseId, QString lessonId, QString attemptId,
                                                 QString questionId, QuizAnswerInput answer) = 0;
    // PUT ".../<attempt>/answers/<question>/flag" with {"flagged": …}.
    virtual QCoro::Task<QuizAttempt> flagQuestion(QString courseId, QString lessonId, QString attemptId,
                                                  QString questionId, bool flagged) = 0;
    // POST ".../<attempt>/submit": the attempt, now SUBMITTED or GRADED.
    virtual QCoro::Task<QuizAttempt> submitAttempt(QString courseId, QString lessonId, QString attemptId) = 0;
    // GET the attempts path: the student's own attempts, in the service's order.
    virtual QCoro::Task<QList<QuizAttempt>> listOwnAttempts(QString courseId, QString lessonId) = 0;
};

} // namespace vardek::quizzes
