#pragma once

// The client of the provider's service for the whole run.

#include "core/network/api_client.h"
#include "core/state/providers.h"
#include "core/storage/storage_providers.h"

#include <memory>

namespace vardek {

// One ApiClient over the keychain store of secureStorageProvider. Created on first use and never
// recreated, so its listeners, session generation and tables last across sign-ins.
inline const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider{
    [](state::Ref &ref) { return std::make_shared<ApiClient>(ref.watch(secureStorageProvider)); },
    state::ProviderOptions{.name = "apiClientProvider"}};

} // namespace vardek
