#pragma once

#include "features/quizzes/data/quiz_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::quizzes {

// Over ApiClient; keeps no cache and no state. Ids go into paths percent-encoded, each as one
// segment. The two GETs share answers with identical reads in flight; the others are never
// merged.
class QuizRepositoryImpl final : public QuizRepository {
public:
    explicit QuizRepositoryImpl(std::shared_ptr<ApiClient> api);

    // "/courses/<course>/lessons/<lesson>/quiz/attempts", ids percent-encoded.
    static QString attemptsPath(const QString &courseId, const QString &lessonId);

    QCoro::Task<QuizAttempt> startAttempt(QString courseId, QString lessonId) override;
    QCoro::Task<QuizAttempt> getAttempt(QString courseId, QString lessonId, QString attemptId) override;
    QCoro::Task<QuizAttempt> submitAnswer(QString courseId, QString lessonId, QString attemptId, QString questionId,
                                          QuizAnswerInput answer) override;
    QCoro::Task<QuizAttempt> checkAnswer(QString courseId, QString lessonId, QString attemptId, QString questionId,
                                         QuizAnswerInput answer) override;
    QCoro::Task<QuizAttempt> flagQuestion(QString courseId, QString lessonId, QString attemptId, QString questionId,
                                          bool flagged) override;
    QCoro::Task<QuizAttempt> submitAttempt(QString courseId, QString lessonId, QString attemptId) override;
    QCoro::Task<QList<QuizAttempt>> listOwnAttempts(QString courseId, QString lessonId) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::quizzes
