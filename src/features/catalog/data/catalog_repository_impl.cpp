/*
 * Implements the catalog reads as GET requests through the ApiClient: each coroutine awaits the
 * JSON answer, checks its outer shape and hands the records to fromJson of the domain types.
 * Nothing is cached or caught here, so a failure reaches the awaiting caller.
 */
#include "features/catalog/data/catalog_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

#include <QUrl>

namespace vardek::catalog {

CatalogRepositoryImpl::CatalogRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<PaginatedResult<Course>> CatalogRepositoryImpl::searchCourses(int page, std::optional<QString> search)
{
    // Page 2 with the search "art" sends page=2, limit=20 and search=art.
    QVariantMap query{{QStringLiteral("page"), page}, {QStringLiteral("limit"), pageSize}};
    if (search && !search->isEmpty()) {
        query.insert(QStringLiteral("search"), *search);
    }
    const QJsonValue data = co_await api_->get(QStringLiteral("/courses"), query);
    co_return PaginatedResult<Course>::fromJson(json::expectObject(data), &Course::fromJson);
}

QCoro::Task<Course> CatalogRepositoryImpl::getCourseById(QString courseId)
{
    // The id comes from a route; encoded as one path segment it cannot reach another endpoint.
    const QString path = QStringLiteral("/courses/") + QString::fromLatin1(QUrl::toPercentEncoding(courseId));
    // An id "a/b" asks for "/courses/a%2Fb".
    const QJsonValue data = co_await api_->get(path);
    co_return Course::fromJson(json::expectObject(data));
}

QCoro::Task<QList<Category>> CatalogRepositoryImpl::getCategoryTree()
{
    const QJsonValue data = co_await api_->get(QStringLiteral("/categories"));
    // This answer is a bare list, not an object; each root reads its own children.
    co_return json::objectList(data, &Category::fromJson);
}

} // namespace vardek::catalog
