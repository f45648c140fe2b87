#include "features/profile/domain/registered_device.h"

#include "core/network/json_read.h"

namespace vardek::profile {

RegisteredDevice RegisteredDevice::fromJson(const QJsonObject &json)
{
    RegisteredDevice device;
    device.id = json::requireString(json, u"id");
    device.platform = DevicePlatform::fromWireValue(json::requireString(json, u"platform"));
    device.deviceName = json::optionalString(json, u"deviceName");
    device.registeredAt = json::requireDateTime(json, u"registeredAt");
    device.lastSeenAt = json::requireDateTime(json, u"lastSeenAt");
    // Only the JSON true counts; a text "true" or a 1 does not.
    device.isCurrent = json.value(QStringLiteral("isCurrent")) == QJsonValue(true);
    return device;
}

} // namespace vardek::profile
