#pragma once

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/profile/data/devices_repository_impl.h"

#include <memory>

namespace vardek::profile {

// The one DevicesRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<DevicesRepository>> devicesRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<DevicesRepository> {
        return std::make_shared<DevicesRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "devicesRepositoryProvider"}};

// The signed-in user's registered devices, kept for the run and reset with the session; the
// account page reads them again by invalidating it.
inline const state::FutureProvider<QList<RegisteredDevice>> myDevicesProvider{
    [](state::Ref ref) -> QCoro::Task<QList<RegisteredDevice>> {
        const auto repository = ref.watch(devicesRepositoryProvider);
        co_return co_await repository->getMyDevices();
    },
    {.name = "myDevicesProvider", .sessionRank = state::session_rank::studentHome + 5}};

} // namespace vardek::profile
