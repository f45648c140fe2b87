#pragma once

// Builds the DeviceInfo for a sign-in from the keychain store and the system.

#include "core/device/device_info.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {

class DeviceInfoSource;
class SecureStorage;

class DeviceInfoBuilder {
public:
    DeviceInfoBuilder(std::shared_ptr<SecureStorage> storage, std::shared_ptr<DeviceInfoSource> source);

    // The description for a sign-in with this address (as the sign-in form gives it): the device
    // identifier (created on the first sign-in), the computer's name, the desktop platform and the
    // stored device proof. Never fails.
    QCoro::Task<DeviceInfo> build(QString email) const;

private:
    std::shared_ptr<SecureStorage> storage_;
    std::shared_ptr<DeviceInfoSource> source_;
};

} // namespace vardek
