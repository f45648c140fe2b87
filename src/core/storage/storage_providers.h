#pragma once

// The keychain store of the whole run.

#include "core/state/providers.h"
#include "core/storage/qt_keychain_backend.h"
#include "core/storage/secure_storage.h"

#include <memory>

namespace vardek {

// One SecureStorage over the platform keychain, its operation chain starting empty. Tests
// override it with a store over an in-memory backend.
inline const state::Provider<std::shared_ptr<SecureStorage>> secureStorageProvider{
    [](state::Ref &) { return std::make_shared<SecureStorage>(std::make_shared<QtKeychainBackend>()); },
    state::ProviderOptions{.name = "secureStorageProvider"}};

} // namespace vardek
