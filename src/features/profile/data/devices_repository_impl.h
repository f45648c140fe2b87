/*
 * Declares the DevicesRepository that reads over an ApiClient, whose ownership it shares; the
 * forward declaration is enough for the shared pointer.
 */
#pragma once

#include "features/profile/data/devices_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::profile {

class DevicesRepositoryImpl final : public DevicesRepository {
public:
    explicit DevicesRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<RegisteredDevice>> getMyDevices() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::profile
