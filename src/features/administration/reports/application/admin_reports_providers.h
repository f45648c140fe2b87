#pragma once

// The one report repository, over the ApiClient of apiClientProvider (watched). Screens read it
// when they act and do not keep it.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "features/administration/reports/data/admin_reports_repository_impl.h"

#include <memory>

namespace vardek::admin_reports {

inline const state::Provider<std::shared_ptr<AdminReportsRepository>> adminReportsRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminReportsRepository> {
        return std::make_shared<AdminReportsRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminReportsRepositoryProvider"}};

} // namespace vardek::admin_reports
