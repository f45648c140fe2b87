/*
 * Declares the ApiClient-backed form of the grading repository. Callers work through the abstract
 * interface and await the returned tasks; the implementation holds nothing but the client, so one
 * instance can serve several lists and attempts.
 */
#pragma once

#include "features/administration/assessments/data/admin_grading_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::assessments {

// Arguments are taken by value because the methods are coroutines: a reference parameter could
// dangle once the call is suspended.
class AdminGradingRepositoryImpl final : public AdminGradingRepository {
public:
    // The client must not be null, since the methods use it without a check.
    explicit AdminGradingRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<PaginatedResult<AdminQuizAttemptSummary>> listQuizAttempts(QString quizId, int page, int limit,
                                                                          bool pendingOnly) override;
    QCoro::Task<quizzes::QuizAttempt> getQuizAttempt(QString quizId, QString attemptId) override;
    QCoro::Task<quizzes::QuizAttempt> gradeQuizAnswer(QString quizId, QString attemptId, QString questionId,
                                                      qint64 pointsAwarded) override;
    QCoro::Task<PaginatedResult<AdminAssignmentSubmission>> listAssignmentSubmissions(QString assignmentId, int page,
                                                                                     int limit,
                                                                                     bool pendingOnly) override;
    QCoro::Task<AdminAssignmentSubmission> gradeSubmission(QString assignmentId, QString submissionId, qint64 score,
                                                           std::optional<QString> feedback,
                                                           bool requestResubmission) override;
    QCoro::Task<QString> resolveQuizId(QString lessonId) override;
    QCoro::Task<QString> resolveAssignmentId(QString lessonId) override;
    QCoro::Task<GradedAssignment> resolveAssignment(QString lessonId) override;

private:
    // Shared ownership lets a running request hold its own copy and outlive this object.
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::assessments
