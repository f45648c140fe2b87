#pragma once

// A device registered to a user, as "/devices/<user id>" lists it, and the rules of the devices
// screen's sort.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::admin_devices {

enum class AdminDevicePlatform { android, ios, web, desktop };

// "ANDROID", "IOS", "WEB", "DESKTOP".
QString wireValue(AdminDevicePlatform platform);
// "Android", "iOS", "Web", "Desktop".
QString label(AdminDevicePlatform platform);
// The member whose wire value equals the text exactly; any other text is web.
AdminDevicePlatform adminDevicePlatformFromWireValue(const QString &text);

struct AdminDevice {
    QString id{};
    AdminDevicePlatform platform = AdminDevicePlatform::web;
    // None: unnamed.
    std::optional<QString> deviceName{};
    QDateTime registeredAt{};
    QDateTime lastSeenAt{};

    static AdminDevice fromJson(const QJsonObject &json);
    // The name, or the platform's wire value when it has none (how dialogs and messages name it).
    QString label() const;
    friend bool operator==(const AdminDevice &, const AdminDevice &) = default;
};

enum class DeviceSortField { name, platform, registered, lastSeen };
enum class SortOrder { asc, desc };

struct DeviceSort {
    DeviceSortField field = DeviceSortField::lastSeen;
    SortOrder order = SortOrder::desc;

    // The same field flips the order; another field starts A–Z for name and platform, newest
    // first for the dates.
    DeviceSort toggled(DeviceSortField chosen) const;
    // "Last seen · newest", "Name · A–Z".
    QString label() const;
    friend bool operator==(const DeviceSort &, const DeviceSort &) = default;
};

// "Name", "Platform", "Registered", "Last seen".
QString label(DeviceSortField field);

// A sorted copy (stable, so equal devices keep the service's order).
QList<AdminDevice> sortedDevices(QList<AdminDevice> devices, DeviceSort sort);

// "3 / 5 device slots used" for a user with a device limit, else "1 device signed in".
QString deviceUsageLine(qsizetype count, bool subjectToCap, qint64 maxDevices);

} // namespace vardek::admin_devices
