#pragma once

// Where the update gate's facts come from: the service's app configuration (GET "/app/config",
// without a token) and the build the user dismissed with "Later" (kept in the keychain).

#include "core/storage/keychain_key.h"
#include "features/update_gate/domain/update_gate_rules.h"

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {

class ApiClient;
class SecureStorage;

// The update gate's key in the keychain: the dismissed build number.
inline constexpr KeychainKey<int> dismissedUpdateBuildKey{"app.dismissed_update_build"};

class UpdateConfigRepository {
public:
    UpdateConfigRepository(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage);

    // The configuration; nothing when the answer's data is not an object. Throws what the client
    // throws.
    QCoro::Task<std::optional<AppUpdateConfig>> fetchConfig();
    // Nothing when none is stored or the keychain cannot be read.
    QCoro::Task<std::optional<int>> readDismissedUpdateBuild();
    // A failed write is dropped by the store.
    QCoro::Task<> saveDismissedUpdateBuild(int build);

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<SecureStorage> storage_;
};

} // namespace vardek
