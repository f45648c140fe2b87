/*
 * Sends the course-administration requests through the shared ApiClient and parses the answers
 * into AdminCourse objects. Apart from search and remove, the methods return the course as the
 * service answered it, so callers can replace their copy without another read. Each method copies
 * api_ to a local first, which keeps the client alive while the coroutine waits, even if the
 * repository goes.
 */
#include "features/administration/courses/data/admin_courses_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "core/network/multipart_form.h"
#include "features/administration/courses/data/path_segment.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <stdexcept>

namespace vardek::admin_courses {

namespace {

QString coursePath(const QString &id)
{
    return QStringLiteral("/courses/") + pathSegment(id);
}

QCoro::Task<MultipartForm> coverForm(QString filePath)
{
    // The picture streams from the file when the request is sent; it is never read whole here.
    QFile file(filePath);
    // Opened only to find out early whether the file is readable; the error surfaces where the
    // form is awaited.
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("The picture could not be read.");
    }
    file.close();
    MultipartForm form;
    // The part is named by the last path segment: "/home/art/cover.png" is sent as "cover.png".
    form.addFileFromPath(QStringLiteral("file"), QFileInfo(filePath).fileName(), QByteArray(), filePath);
    co_return form;
}

} // namespace

AdminCoursesRepositoryImpl::AdminCoursesRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<PaginatedResult<AdminCourse>> AdminCoursesRepositoryImpl::search(int page, CourseSearch query)
{
    QVariantMap parameters{{QStringLiteral("page"), page}, {QStringLiteral("limit"), query.limit}};
    // Only the search text is tested for emptiness; a category id that is present but empty is
    // still sent. Page 2 with a default query sends just page=2 and limit=20.
    if (query.search && !query.search->isEmpty()) {
        parameters.insert(QStringLiteral("search"), *query.search);
    }
    if (query.status) {
        parameters.insert(QStringLiteral("status"), query.status->wireValue());
    }
    if (query.categoryId) {
        parameters.insert(QStringLiteral("categoryId"), *query.categoryId);
    }
    const auto api = api_;
    const QJsonValue data = co_await api->get(QStringLiteral("/courses"), parameters);
    co_return PaginatedResult<AdminCourse>::fromJson(json::expectObject(data), &AdminCourse::fromJson);
}

QCoro::Task<AdminCourse> AdminCoursesRepositoryImpl::create(CourseInput input)
{
    const auto api = api_;
    const QJsonValue data = co_await api->post(QStringLiteral("/courses"), input.toCreateJson());
    co_return AdminCourse::fromJson(json::expectObject(data));
}

QCoro::Task<AdminCourse> AdminCoursesRepositoryImpl::update(QString id, CourseInput input)
{
    const auto api = api_;
    // Uses the input's update form, which is separate from the one create() sends.
    const QJsonValue data = co_await api->patch(coursePath(id), input.toUpdateJson());
    co_return AdminCourse::fromJson(json::expectObject(data));
}

QCoro::Task<AdminCourse> AdminCoursesRepositoryImpl::getById(QString id)
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(coursePath(id));
    co_return AdminCourse::fromJson(json::expectObject(data));
}

QCoro::Task<AdminCourse> AdminCoursesRepositoryImpl::publish(QString id)
{
    const auto api = api_;
    const QJsonValue data = co_await api->post(coursePath(id) + QStringLiteral("/publish"));
    co_return AdminCourse::fromJson(json::expectObject(data));
}

QCoro::Task<AdminCourse> AdminCoursesRepositoryImpl::archive(QString id)
{
    const auto api = api_;
    const QJsonValue data = co_await api->post(coursePath(id) + QStringLiteral("/archive"));
    co_return AdminCourse::fromJson(json::expectObject(data));
}

QCoro::Task<> AdminCoursesRepositoryImpl::remove(QString id)
{
    const auto api = api_;
    // The answer is ignored; success is simply that nothing was thrown.
    co_await api->del(coursePath(id));
}

QCoro::Task<AdminCourse> AdminCoursesRepositoryImpl::uploadCoverImage(QString id, QString filePath)
{
    const auto api = api_;
    // The lambda owns the path and builds a new form on each call, so no form is shared between
    // sends.
    const ApiClient::MultipartBuilder builder = [filePath] { return coverForm(filePath); };
    const QJsonValue data = co_await api->postMultipart(coursePath(id) + QStringLiteral("/cover-image"), builder);
    co_return AdminCourse::fromJson(json::expectObject(data));
}

} // namespace vardek::admin_courses
