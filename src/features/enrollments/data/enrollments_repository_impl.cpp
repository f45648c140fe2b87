/*
 * Requests one page of enrolments and turns the JSON answer into typed records, letting whatever
 * the request or the parsing throws reach the awaiting caller.
 */
#include "features/enrollments/data/enrollments_repository_impl.h"

#include "core/network/api_client.h"

namespace vardek::enrollments {

EnrollmentsRepositoryImpl::EnrollmentsRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<PaginatedResult<Enrollment>> EnrollmentsRepositoryImpl::getMyEnrollments(int page, int limit)
{
    // Copied into the coroutine's frame so the client stays alive while the request is awaited.
    const std::shared_ptr<ApiClient> api = api_;
    const QVariantMap query{
        {QStringLiteral("page"), page},
        {QStringLiteral("limit"), limit},
        {QStringLiteral("sortBy"), QStringLiteral("enrolledAt")},
    };
    const QJsonValue data = co_await api->get(QStringLiteral("/enrollments"), query);
    co_return PaginatedResult<Enrollment>::fromJson(json::expectObject(data), &Enrollment::fromJson);
}

} // namespace vardek::enrollments
