/*
 * Declares the device repository that works over the API client, holding the client by shared
 * pointer so that it outlives requests still awaited while the repository exists.
 */
#pragma once

#include "features/administration/devices/data/admin_devices_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::admin_devices {

class AdminDevicesRepositoryImpl final : public AdminDevicesRepository {
public:
    explicit AdminDevicesRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<AdminDevice>> listForUser(QString userId) override;
    QCoro::Task<> logoutDevice(QString deviceId, QString userId) override;
    QCoro::Task<qint64> resetForUser(QString userId) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_devices
