#pragma once

#include "core/device/device_info.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vardek::profile {

// One device registered to the signed-in user's account.
struct RegisteredDevice {
    QString id;
    DevicePlatform platform;
    // The name the device reported.
    std::optional<QString> deviceName;
    QDateTime registeredAt;
    QDateTime lastSeenAt;
    bool isCurrent = false;

    // Throws JsonReadError when a required key is missing or of another type.
    static RegisteredDevice fromJson(const QJsonObject &json);

    friend bool operator==(const RegisteredDevice &, const RegisteredDevice &) = default;
};

} // namespace vardek::profile
