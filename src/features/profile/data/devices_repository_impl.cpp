/*
 * Fetches the device list as JSON and has RegisteredDevice::fromJson read its objects.
 */
#include "features/profile/data/devices_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

namespace vardek::profile {

DevicesRepositoryImpl::DevicesRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<QList<RegisteredDevice>> DevicesRepositoryImpl::getMyDevices()
{
    // The coroutine's own shared pointer keeps the client alive across the await, even if this
    // repository is destroyed meanwhile.
    const auto api = api_;
    const QJsonValue data = co_await api->get(QStringLiteral("/devices/me"));
    co_return json::objectList(data, &RegisteredDevice::fromJson);
}

} // namespace vardek::profile
