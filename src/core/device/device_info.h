#pragma once

// The description of this computer sent at each sign-in, so that the service can register the
// device and keep its count of a user's devices.

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace vardek {

class DevicePlatform {
public:
    // In this order.
    enum Value { android, ios, web, desktop };
    static constexpr std::array<Value, 4> values{android, ios, web, desktop};

    constexpr DevicePlatform(Value value = desktop) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "ANDROID", "IOS", "WEB", "DESKTOP".
    QString wireValue() const;
    // The member whose wire value equals the text exactly; desktop for anything else.
    static DevicePlatform fromWireValue(const QString &text);

private:
    Value value_;
};

struct DeviceInfo {
    QString deviceIdentifier;
    // None when the system cannot tell.
    std::optional<QString> deviceName;
    DevicePlatform platform = DevicePlatform::desktop;
    // The proof stored for the sign-in's address or, failing that, the last one stored.
    std::optional<QString> deviceProof;

    // {"deviceIdentifier", "deviceName" when known, "deviceProof" when known, "platform"}.
    QJsonObject toJson() const;

    friend bool operator==(const DeviceInfo &, const DeviceInfo &) = default;
};

} // namespace vardek
