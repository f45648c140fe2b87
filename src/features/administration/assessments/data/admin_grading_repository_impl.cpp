/*
 * Sends the grading requests and turns the replies into records. The list, read and grade calls
 * build their path first, which is where a bad id throws, then await the shared ApiClient and pass
 * the reply through json::expectObject and the record's own fromJson, so a malformed reply ends in
 * an exception and not in a half-filled record. The resolve methods turn a lesson id into the quiz
 * or assignment id that the other methods take. The client pointer is the only state, so calls do
 * not depend on one another.
 */
#include "features/administration/assessments/data/admin_grading_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "core/network/json_write.h"
#include "features/administration/assessments/data/admin_questions_repository_impl.h"
#include "features/administration/assessments/domain/assessment_rules.h"

#include <cmath>

namespace vardek::assessments {

namespace {

// Shared by the three resolve methods, so a lesson without usable content fails with the same text
// whichever look-up was asked for.
const QString kNoAssessment = QStringLiteral("This lesson has no assessment configuration.");

// Page 2 with limit 20 and pendingOnly gives "page" = "2", "limit" = "20" and "status" =
// "pending". Without pendingOnly the "status" key is left out altogether, so no filter is asked
// for.
QVariantMap listQuery(int page, int limit, bool pendingOnly)
{
    QVariantMap query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    if (pendingOnly) {
        query.insert(QStringLiteral("status"), QStringLiteral("pending"));
    }
    return query;
}

// Both ids are encoded separately, so a slash inside one cannot add a path level: "q1" and "a/b"
// give "/quizzes/q1/attempts/a%2Fb".
QString attemptPath(const QString &quizId, const QString &attemptId)
{
    return QStringLiteral("/quizzes/") + idSegment(quizId) + QStringLiteral("/attempts/") + idSegment(attemptId);
}

} // namespace

AdminGradingRepositoryImpl::AdminGradingRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<PaginatedResult<AdminQuizAttemptSummary>>
AdminGradingRepositoryImpl::listQuizAttempts(QString quizId, int page, int limit, bool pendingOnly)
{
    // The local copy lives in the coroutine frame and keeps the client alive across the co_await,
    // even if this repository is destroyed meanwhile. Nothing after the co_await may touch a
    // member for the same reason; the other methods follow this pattern.
    const auto api = api_;
    const QString path = QStringLiteral("/quizzes/") + idSegment(quizId) + QStringLiteral("/attempts");
    const QJsonValue data = co_await api->get(path, listQuery(page, limit, pendingOnly));
    co_return PaginatedResult<AdminQuizAttemptSummary>::fromJson(json::expectObject(data),
                                                                 &AdminQuizAttemptSummary::fromJson);
}

QCoro::Task<quizzes::QuizAttempt> AdminGradingRepositoryImpl::getQuizAttempt(QString quizId, QString attemptId)
{
    const auto api = api_;
    const QString path = attemptPath(quizId, attemptId);
    const QJsonValue data = co_await api->get(path);
    co_return quizzes::QuizAttempt::fromJson(json::expectObject(data));
}

QCoro::Task<quizzes::QuizAttempt> AdminGradingRepositoryImpl::gradeQuizAnswer(QString quizId, QString attemptId,
                                                                              QString questionId, qint64 pointsAwarded)
{
    const auto api = api_;
    const QString path = attemptPath(quizId, attemptId) + QStringLiteral("/answers/") + idSegment(questionId) +
                         QStringLiteral("/grade");
    const QJsonObject body{{QStringLiteral("pointsAwarded"), pointsAwarded}};
    const QJsonValue data = co_await api->post(path, body);
    co_return quizzes::QuizAttempt::fromJson(json::expectObject(data));
}

QCoro::Task<PaginatedResult<AdminAssignmentSubmission>>
AdminGradingRepositoryImpl::listAssignmentSubmissions(QString assignmentId, int page, int limit, bool pendingOnly)
{
    const auto api = api_;
    const QString path = QStringLiteral("/assignments/") + idSegment(assignmentId) + QStringLiteral("/submissions");
    const QJsonValue data = co_await api->get(path, listQuery(page, limit, pendingOnly));
    co_return PaginatedResult<AdminAssignmentSubmission>::fromJson(json::expectObject(data),
                                                                   &AdminAssignmentSubmission::fromJson);
}

QCoro::Task<AdminAssignmentSubmission>
AdminGradingRepositoryImpl::gradeSubmission(QString assignmentId, QString submissionId, qint64 score,
                                            std::optional<QString> feedback, bool requestResubmission)
{
    const auto api = api_;
    const QString path = QStringLiteral("/assignments/") + idSegment(assignmentId) + QStringLiteral("/submissions/") +
                         idSegment(submissionId) + QStringLiteral("/grade");
    // A QJsonObject keeps its keys sorted and would put "feedback" first; the ordered object keeps
    // the order of the add calls.
    json::OrderedJsonObject body;
    body.add(u"score", QJsonValue(score));
    // Absent and empty feedback are treated alike: the key is left out, and no empty text is sent.
    if (feedback && !feedback->isEmpty()) {
        body.add(u"feedback", *feedback);
    }
    body.add(u"requestResubmission", QJsonValue(requestResubmission));
    const QJsonValue data = co_await api->post(path, body);
    co_return AdminAssignmentSubmission::fromJson(json::expectObject(data));
}

QCoro::Task<QString> AdminGradingRepositoryImpl::resolveQuizId(QString lessonId)
{
    co_return co_await resolveContentId(api_, lessonId, kNoAssessment);
}

QCoro::Task<QString> AdminGradingRepositoryImpl::resolveAssignmentId(QString lessonId)
{
    // Reads the same field as resolveQuizId. The kind of lesson is not checked, so the caller must
    // already know that it is an assignment lesson.
    co_return co_await resolveContentId(api_, lessonId, kNoAssessment);
}

// Reads the lesson itself because resolveContentId returns only the id; this way the id and
// "maxScore" come from one request.
QCoro::Task<GradedAssignment> AdminGradingRepositoryImpl::resolveAssignment(QString lessonId)
{
    const auto api = api_;
    const QString path = QStringLiteral("/lessons/") + idSegment(lessonId);
    const QJsonValue data = co_await api->get(path);
    const QJsonObject lesson = json::expectObject(data);
    const QJsonValue content = lesson.value(u"content");
    if (content.isObject()) {
        const QJsonObject fields = content.toObject();
        const QJsonValue id = fields.value(u"id");
        if (id.isString()) {
            GradedAssignment assignment{id.toString(), std::nullopt};
            const QJsonValue max = fields.value(u"maxScore");
            // JSON numbers arrive as doubles, so a whole number is one that equals its own floor:
            // 100 and 0 are kept, while 99.5, -1 and the string "100" leave maxScore empty. A
            // rejected maxScore does not fail the look-up.
            if (max.isDouble() && max.toDouble() == std::floor(max.toDouble()) && max.toDouble() >= 0) {
                assignment.maxScore = qint64(max.toDouble());
            }
            co_return assignment;
        }
    }
    // Reached when "content" is missing or not an object, or when its "id" is missing or not a
    // string.
    throw MissingLessonContentError(kNoAssessment.toStdString());
}

} // namespace vardek::assessments
