/*
 * Turns each course content call into a request on the shared API client and reads the answer into
 * a domain record. Every path is built by coursePath or lessonPath, which pass the ids through
 * segment first. The two header methods serve reads made outside those JSON calls: one asks the
 * client for a fresh token, the other starts from the token that was refused.
 * documentHeadersProvider wraps both into the pair of callbacks that the ranged PDF session takes.
 */
#include "features/course_content/data/course_content_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

namespace vardek::course_content {

namespace {

// One path segment: an id can never reach another endpoint.
QString segment(const QString &id)
{
    // "a/b?c" becomes "a%2Fb%3Fc". The encoded bytes are plain ASCII, so fromLatin1 loses nothing,
    // even for ids with other letters.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString coursePath(const QString &courseId)
{
    return QStringLiteral("/courses/") + segment(courseId);
}

} // namespace

CourseContentRepositoryImpl::CourseContentRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QString CourseContentRepositoryImpl::lessonPath(const QString &courseId, const QString &lessonId)
{
    return coursePath(courseId) + QStringLiteral("/lessons/") + segment(lessonId);
}

// Ids come in by value here and in the other coroutines: the frame then owns them, while a
// reference could dangle once the call is suspended.
QCoro::Task<CourseOutline> CourseContentRepositoryImpl::getOutline(QString courseId)
{
    const QJsonValue data = co_await api_->get(coursePath(courseId) + QStringLiteral("/outline"));
    co_return CourseOutline::fromJson(json::expectObject(data));
}

QCoro::Task<CourseProgressSummary> CourseContentRepositoryImpl::getCourseProgress(QString courseId)
{
    const QJsonValue data = co_await api_->get(coursePath(courseId) + QStringLiteral("/progress"));
    co_return CourseProgressSummary::fromJson(json::expectObject(data));
}

QCoro::Task<LessonDetail> CourseContentRepositoryImpl::getLesson(QString courseId, QString lessonId)
{
    const QJsonValue data = co_await api_->get(lessonPath(courseId, lessonId));
    co_return LessonDetail::fromJson(json::expectObject(data));
}

QCoro::Task<> CourseContentRepositoryImpl::recordLessonView(QString courseId, QString lessonId, QString viewId)
{
    const QJsonObject body{{QStringLiteral("viewId"), viewId}};
    // Only the answer's value is dropped; a failed request still throws out of this await to the
    // caller.
    co_await api_->post(lessonPath(courseId, lessonId) + QStringLiteral("/view"), body);
}

QCoro::Task<LessonProgressDetail> CourseContentRepositoryImpl::recordProgress(QString courseId, QString lessonId,
                                                                              LessonProgressUpdate update)
{
    const QJsonObject body = update.toJson();
    const QJsonValue data = co_await api_->put(lessonPath(courseId, lessonId) + QStringLiteral("/progress"), body);
    // The caller gets the progress as the service now states it, not an echo of the update that
    // was sent.
    co_return LessonProgressDetail::fromJson(json::expectObject(data));
}

// Builds the address only and sends nothing. The parts are joined as text, and lessonPath brings
// the slash that follows the base.
QUrl CourseContentRepositoryImpl::documentUrl(const QString &courseId, const QString &lessonId) const
{
    // On the client's base, as its requests are; the encoded ids cannot add segments or a query.
    return QUrl(api_->baseUrl().toString(QUrl::FullyEncoded) + lessonPath(courseId, lessonId) +
                QStringLiteral("/document"));
}

// Fallback for repositories that do not override it: the refused headers are ignored and a token
// is asked for as on opening.
QCoro::Task<DocumentHeaders> CourseContentRepository::documentAuthHeadersAfterRefusal(DocumentHeaders)
{
    co_return co_await documentAuthHeaders();
}

PdfAuthorizedRangeSession::HeadersProvider documentHeadersProvider(std::shared_ptr<CourseContentRepository> repository)
{
    // Copies on the frames: the function objects may go while they wait.
    return {[repository]() -> QCoro::Task<PdfHeaders> {
                const std::shared_ptr<CourseContentRepository> source = repository;
                co_return pdfHeadersOf(co_await source->documentAuthHeaders());
            },
            [repository](PdfHeaders refused) -> QCoro::Task<PdfHeaders> {
                const std::shared_ptr<CourseContentRepository> source = repository;
                // The session and the repository use different header types, so the refused
                // headers are converted on the way in and the new ones on the way out.
                co_return pdfHeadersOf(co_await source->documentAuthHeadersAfterRefusal(textHeadersOf(refused)));
            }};
}

QCoro::Task<DocumentHeaders> CourseContentRepositoryImpl::documentAuthHeadersAfterRefusal(DocumentHeaders refused)
{
    const QString authorization = refused.value(QStringLiteral("Authorization"));
    const QString prefix = QStringLiteral("Bearer ");
    // A missing header reads as an empty string and ends up here too. With no refused token to
    // hand over, the ordinary request for a token is the only choice.
    if (!authorization.startsWith(prefix)) {
        co_return co_await documentAuthHeaders();
    }
    // This copy keeps the client alive until the await ends, even if the repository is destroyed
    // meanwhile.
    const std::shared_ptr<ApiClient> api = api_;
    // mid() drops the seven characters of the prefix: "Bearer abc" passes "abc".
    const std::optional<QString> token = co_await api->accessTokenAfterRefusal(authorization.mid(prefix.size()));
    DocumentHeaders headers;
    if (token && !token->isEmpty()) {
        headers.insert(QStringLiteral("Authorization"), prefix + *token);
    }
    co_return headers;
}

QCoro::Task<DocumentHeaders> CourseContentRepositoryImpl::documentAuthHeaders()
{
    const std::optional<QString> token = co_await api_->freshAccessToken();
    DocumentHeaders headers;
    // An absent and an empty token both leave the map empty, so a header with "Bearer " and
    // nothing after it is never built.
    if (token && !token->isEmpty()) {
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    }
    co_return headers;
}

} // namespace vardek::course_content
