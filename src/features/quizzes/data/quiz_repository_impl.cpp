/*
 * Turns calls on quiz attempts into requests of the ApiClient and turns the JSON answers back into
 * attempt records. Paths are built in layers, attempts path, then attempt, then question, and each
 * id is encoded where it is added. The coroutines share one pattern: copy the client pointer,
 * await one request, then read the answer. Nothing is caught here, so a failed request or an
 * unreadable answer ends the task with its exception.
 */
#include "features/quizzes/data/quiz_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

#include <QUrl>

namespace vardek::quizzes {

namespace {

// An id from the service's data, encoded so that it names exactly one path segment.
QString segment(const QString &id)
{
    // A slash inside an id would otherwise start a new path segment: "a/b" becomes "a%2Fb". The
    // encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString attemptPath(const QString &courseId, const QString &lessonId, const QString &attemptId)
{
    return QuizRepositoryImpl::attemptsPath(courseId, lessonId) + QLatin1Char('/') + segment(attemptId);
}

QString answerPath(const QString &courseId, const QString &lessonId, const QString &attemptId,
                   const QString &questionId)
{
    return attemptPath(courseId, lessonId, attemptId) + QStringLiteral("/answers/") + segment(questionId);
}

// Shared last step of the operations that answer with one attempt. The shape is checked before the
// fields are read, so a list or a bare value fails here and not as a missing field.
QuizAttempt attemptOf(const QJsonValue &data)
{
    return QuizAttempt::fromJson(json::expectObject(data));
}

} // namespace

QuizRepositoryImpl::QuizRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QString QuizRepositoryImpl::attemptsPath(const QString &courseId, const QString &lessonId)
{
    // Both ids must go in through one arg call. With two chained calls, the "%2" inside an encoded
    // course id such as "a%2Fb" would be taken for the second place marker and overwritten by the
    // lesson id.
    return QStringLiteral("/courses/%1/lessons/%2/quiz/attempts").arg(segment(courseId), segment(lessonId));
}

QCoro::Task<QuizAttempt> QuizRepositoryImpl::startAttempt(QString courseId, QString lessonId)
{
    // The copy lives in the coroutine's frame and keeps the client alive while the request is
    // awaited, even if this repository is destroyed meanwhile. Nothing after the await may touch a
    // member, which is why the methods below start the same way.
    const auto api = api_;
    const QJsonValue data = co_await api->post(attemptsPath(courseId, lessonId));
    co_return attemptOf(data);
}

QCoro::Task<QuizAttempt> QuizRepositoryImpl::getAttempt(QString courseId, QString lessonId, QString attemptId)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(attemptPath(courseId, lessonId, attemptId));
    co_return attemptOf(data);
}

QCoro::Task<QuizAttempt> QuizRepositoryImpl::submitAnswer(QString courseId, QString lessonId, QString attemptId,
                                                          QString questionId, QuizAnswerInput answer)
{
    const auto api = api_;
    const QJsonValue data =
        co_await api->put(answerPath(courseId, lessonId, attemptId, questionId), answer.toJson());
    co_return attemptOf(data);
}

QCoro::Task<QuizAttempt> QuizRepositoryImpl::checkAnswer(QString courseId, QString lessonId, QString attemptId,
                                                         QString questionId, QuizAnswerInput answer)
{
    const auto api = api_;
    // Built by the same toJson as in submitAnswer, so a checked answer and a saved one cannot
    // differ in form.
    const std::optional<QJsonObject> body = answer.toJson();
    const QJsonValue data =
        co_await api->post(answerPath(courseId, lessonId, attemptId, questionId) + QStringLiteral("/check"), body);
    co_return attemptOf(data);
}

QCoro::Task<QuizAttempt> QuizRepositoryImpl::flagQuestion(QString courseId, QString lessonId, QString attemptId,
                                                          QString questionId, bool flagged)
{
    const auto api = api_;
    const QJsonObject body{{QStringLiteral("flagged"), flagged}};
    const QJsonValue data =
        co_await api->put(answerPath(courseId, lessonId, attemptId, questionId) + QStringLiteral("/flag"), body);
    co_return attemptOf(data);
}

QCoro::Task<QuizAttempt> QuizRepositoryImpl::submitAttempt(QString courseId, QString lessonId, QString attemptId)
{
    const auto api = api_;
    const QJsonValue data =
        co_await api->post(attemptPath(courseId, lessonId, attemptId) + QStringLiteral("/submit"));
    co_return attemptOf(data);
}

QCoro::Task<QList<QuizAttempt>> QuizRepositoryImpl::listOwnAttempts(QString courseId, QString lessonId)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(attemptsPath(courseId, lessonId));
    // The elements go through the same reader as a single attempt, so one malformed attempt fails
    // the whole list instead of being left out.
    co_return json::objectList(data, &QuizAttempt::fromJson);
}

} // namespace vardek::quizzes
