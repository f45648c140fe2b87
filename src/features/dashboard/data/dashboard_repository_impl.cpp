/*
 * Fetches the dashboard through the API client and turns the JSON object into a DashboardSummary.
 */
#include "features/dashboard/data/dashboard_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

namespace vardek::dashboard {

DashboardRepositoryImpl::DashboardRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<DashboardSummary> DashboardRepositoryImpl::getDashboard()
{
    // The local copy keeps the client alive across co_await.
    const std::shared_ptr<ApiClient> api = api_;
    const QJsonValue data = co_await api->get(QStringLiteral("/dashboard"));
    co_return DashboardSummary::fromJson(json::expectObject(data));
}

} // namespace vardek::dashboard
