/*
 * Converts a device description to the JSON object sent at sign-in, and platforms to and from
 * their text there.
 */
#include "core/device/device_info.h"

namespace vardek {

QString DevicePlatform::wireValue() const
{
    switch (value_) {
    case android:
        return QStringLiteral("ANDROID");
    case ios:
        return QStringLiteral("IOS");
    case web:
        return QStringLiteral("WEB");
    case desktop:
        // Leaves the switch for the shared return below, so a value outside the four enumerators
        // also yields "DESKTOP".
        break;
    }
    return QStringLiteral("DESKTOP");
}

DevicePlatform DevicePlatform::fromWireValue(const QString &text)
{
    for (Value value : values) {
        // Searching through wireValue() keeps both directions in step. The comparison is
        // case-sensitive: "IOS" gives ios, but "ios" matches nothing and ends as desktop.
        if (DevicePlatform(value).wireValue() == text) {
            return value;
        }
    }
    return desktop;
}

QJsonObject DeviceInfo::toJson() const
{
    // QJsonObject keeps its members sorted by name, which is also the order the service expects.
    QJsonObject json;
    json.insert(QStringLiteral("deviceIdentifier"), deviceIdentifier);
    // An unknown name leaves the key out instead of writing null; an empty but known name is still
    // written.
    if (deviceName) {
        json.insert(QStringLiteral("deviceName"), *deviceName);
    }
    if (deviceProof) {
        json.insert(QStringLiteral("deviceProof"), *deviceProof);
    }
    json.insert(QStringLiteral("platform"), platform.wireValue());
    return json;
}

} // namespace vardek
