/*
 * Implements the repository interface over a shared ApiClient, which getDashboard copies before
 * waiting so that a call can outlast the repository.
 */
#pragma once

#include "features/dashboard/data/dashboard_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::dashboard {

class DashboardRepositoryImpl final : public DashboardRepository {
public:
    explicit DashboardRepositoryImpl(std::shared_ptr<ApiClient> api);

    // GET "/dashboard".
    QCoro::Task<DashboardSummary> getDashboard() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::dashboard
