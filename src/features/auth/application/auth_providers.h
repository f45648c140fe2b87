#pragma once

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "features/auth/data/auth_repository_impl.h"

#include <memory>

namespace vardek::auth {

// The one AuthRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AuthRepository> {
        return std::make_shared<AuthRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "authRepositoryProvider"}};

} // namespace vardek::auth
