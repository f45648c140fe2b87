#pragma once

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/dashboard/data/dashboard_repository_impl.h"

#include <memory>

namespace vardek::dashboard {

// The one DashboardRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<DashboardRepository> {
        return std::make_shared<DashboardRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "dashboardRepositoryProvider"}};

// The dashboard summary of the signed-in user, read once and kept for the session; read again
// only after an invalidation (pull-to-refresh, retry, the administrators' overview, the session
// reset). The administrators' overview reads its variant through it too.
inline const state::FutureProvider<DashboardSummary> dashboardProvider{
    [](state::Ref ref) -> QCoro::Task<DashboardSummary> {
        const std::shared_ptr<DashboardRepository> repository = ref.watch(dashboardRepositoryProvider);
        co_return co_await repository->getDashboard();
    },
    {.name = "dashboardProvider", .sessionRank = state::session_rank::studentHome + 1}};

} // namespace vardek::dashboard
