/*
 * Fetches the update configuration through the API client and keeps one integer, the dismissed
 * build, in secure storage.
 */
#include "features/update_gate/data/update_config_repository.h"

#include "core/network/api_client.h"
#include "core/storage/secure_storage.h"

#include <QJsonObject>
#include <QVariantMap>

namespace vardek {

UpdateConfigRepository::UpdateConfigRepository(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SecureStorage> storage)
    : api_(std::move(apiClient)), storage_(std::move(storage))
{
}

QCoro::Task<std::optional<AppUpdateConfig>> UpdateConfigRepository::fetchConfig()
{
    // Held by the request itself, so that a repository dropped meanwhile leaves the client intact.
    std::shared_ptr<ApiClient> api = api_;
    const QVariantMap noQuery;
    const QJsonValue data = co_await api->get(QStringLiteral("/app/config"), noQuery, /*skipAuth=*/true);
    // Null, an array or a plain value ends here, while an empty object goes on and reads as zeros
    // without a link. Exceptions from the request pass through to the awaiting caller.
    if (!data.isObject()) {
        co_return std::nullopt;
    }
    co_return AppUpdateConfig::fromJson(data.toObject());
}

QCoro::Task<std::optional<int>> UpdateConfigRepository::readDismissedUpdateBuild()
{
    // Without co_await this is no coroutine: the store's own task is handed straight to the
    // caller.
    return storage_->read(dismissedUpdateBuildKey);
}

QCoro::Task<> UpdateConfigRepository::saveDismissedUpdateBuild(int build)
{
    return storage_->write(dismissedUpdateBuildKey, build);
}

} // namespace vardek
