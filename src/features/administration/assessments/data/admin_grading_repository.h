#pragma once

// The grading endpoints: a quiz's attempts, one attempt and the points of one answer; an
// assignment's submissions and their grade; and the look-ups from a lesson to its quiz or
// assignment. Ids go into paths as one percent-encoded segment (InvalidIdError before any request
// for "", "." or ".."). ApiException and JsonReadError reach the caller unchanged.

#include "core/network/pagination.h"
#include "features/administration/assessments/domain/grading_records.h"
#include "features/quizzes/domain/quiz_attempt.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::assessments {

class AdminGradingRepository {
public:
    virtual ~AdminGradingRepository() = default;

    // GET "/quizzes/{quizId}/attempts" with "page", "limit" and "status" "pending" only when
    // pendingOnly.
    virtual QCoro::Task<PaginatedResult<AdminQuizAttemptSummary>> listQuizAttempts(QString quizId, int page, int limit,
                                                                                  bool pendingOnly) = 0;
    // GET "/quizzes/{quizId}/attempts/{attemptId}".
    virtual QCoro::Task<quizzes::QuizAttempt> getQuizAttempt(QString quizId, QString attemptId) = 0;
    // POST "/quizzes/{quizId}/attempts/{attemptId}/answers/{questionId}/grade" with
    // {"pointsAwarded"}; the bank question's id. The updated attempt.
    virtual QCoro::Task<quizzes::QuizAttempt> gradeQuizAnswer(QString quizId, QString attemptId, QString questionId,
                                                              qint64 pointsAwarded) = 0;
    // GET "/assignments/{assignmentId}/submissions", the same query as the attempts.
    virtual QCoro::Task<PaginatedResult<AdminAssignmentSubmission>>
    listAssignmentSubmissions(QString assignmentId, int page, int limit, bool pendingOnly) = 0;
    // POST "/assignments/{assignmentId}/submissions/{submissionId}/grade" with "score",
    // "feedback" (only when not empty) and "requestResubmission", in that order.
    virtual QCoro::Task<AdminAssignmentSubmission> gradeSubmission(QString assignmentId, QString submissionId,
                                                                   qint64 score, std::optional<QString> feedback,
                                                                   bool requestResubmission) = 0;
    // GET "/lessons/{lessonId}": "content" → "id"; MissingLessonContentError "This lesson has no
    // assessment configuration." without one.
    virtual QCoro::Task<QString> resolveQuizId(QString lessonId) = 0;
    virtual QCoro::Task<QString> resolveAssignmentId(QString lessonId) = 0;
    // The same look-up with the assignment's "maxScore" from the lesson's content (none when
    // absent or not a whole number).
    virtual QCoro::Task<GradedAssignment> resolveAssignment(QString lessonId) = 0;
};

} // namespace vardek::assessments
