/*
 * Reads, replaces and resets one e-mail template over REST. All three operations take the same
 * course: courseEmailTemplatePath turns the course and kind into an address, the client sends one
 * request there, and the JSON object that comes back becomes a CourseEmailTemplate. The HTTP
 * method is what sets them apart.
 */
#include "features/administration/courses/data/course_email_templates_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "features/administration/courses/data/path_segment.h"

#include <QJsonObject>

#include <stdexcept>

namespace vardek::admin_courses {

QString courseEmailTemplatePath(const std::optional<QString> &courseId, CourseEmailKind kind)
{
    // A platform kind ignores courseId altogether, so a caller may pass one without changing the
    // address.
    if (!kind.courseScoped()) {
        return QStringLiteral("/email-templates/") + kind.wireValue();
    }
    // An empty id would otherwise leave an empty segment, as in
    // "/courses//email-templates/ENROLLMENT".
    if (!courseId || courseId->isEmpty()) {
        throw std::invalid_argument("A course e-mail needs a course.");
    }
    return QStringLiteral("/courses/") + pathSegment(*courseId) + QStringLiteral("/email-templates/") + kind.wireValue();
}

QCoro::Task<CourseEmailTemplate> CourseEmailTemplatesRepositoryImpl::getOne(std::optional<QString> courseId,
                                                                            CourseEmailKind kind)
{
    // The local copy keeps the client alive while the coroutine is suspended, even if this
    // repository is destroyed meanwhile; nothing after the co_await touches a member.
    const auto api = api_;
    // The path is built before the request, so a refused course or id throws with nothing sent.
    const QJsonValue data = co_await api->get(courseEmailTemplatePath(courseId, kind));
    co_return CourseEmailTemplate::fromJson(json::expectObject(data));
}

QCoro::Task<CourseEmailTemplate> CourseEmailTemplatesRepositoryImpl::save(std::optional<QString> courseId,
                                                                          CourseEmailKind kind, QString subject,
                                                                          QString body)
{
    const auto api = api_;
    const QJsonObject request{{QStringLiteral("subject"), subject}, {QStringLiteral("body"), body}};
    const QJsonValue data = co_await api->put(courseEmailTemplatePath(courseId, kind), request);
    co_return CourseEmailTemplate::fromJson(json::expectObject(data));
}

QCoro::Task<CourseEmailTemplate> CourseEmailTemplatesRepositoryImpl::reset(std::optional<QString> courseId,
                                                                           CourseEmailKind kind)
{
    const auto api = api_;
    const QJsonValue data = co_await api->del(courseEmailTemplatePath(courseId, kind));
    co_return CourseEmailTemplate::fromJson(json::expectObject(data));
}

} // namespace vardek::admin_courses
