/*
 * Holds the rules of a registered device: its wire and display names, its reading from JSON, its
 * sort order and the sentence on device usage. JSON text becomes an enum member through the same
 * table that writes it, and sorting goes through one ascending comparison whose sign is turned for
 * descending order. None of the functions keeps state, so equal arguments give equal results.
 */
#include "features/administration/devices/domain/admin_device.h"

#include "core/network/json_read.h"

#include <algorithm>

namespace vardek::admin_devices {

QString wireValue(AdminDevicePlatform platform)
{
    switch (platform) {
    case AdminDevicePlatform::android:
        return QStringLiteral("ANDROID");
    case AdminDevicePlatform::ios:
        return QStringLiteral("IOS");
    case AdminDevicePlatform::web:
        return QStringLiteral("WEB");
    case AdminDevicePlatform::desktop:
        return QStringLiteral("DESKTOP");
    }
    // Reached only by a value outside the four members, such as one made by a cast.
    return QStringLiteral("WEB");
}

QString label(AdminDevicePlatform platform)
{
    switch (platform) {
    case AdminDevicePlatform::android:
        return QStringLiteral("Android");
    case AdminDevicePlatform::ios:
        return QStringLiteral("iOS");
    case AdminDevicePlatform::web:
        return QStringLiteral("Web");
    case AdminDevicePlatform::desktop:
        return QStringLiteral("Desktop");
    }
    return QStringLiteral("Web");
}

AdminDevicePlatform adminDevicePlatformFromWireValue(const QString &text)
{
    // Searches through wireValue, so reading and writing share one table. A new platform must be
    // added to this list too, or its text is read back as web.
    for (AdminDevicePlatform platform : {AdminDevicePlatform::android, AdminDevicePlatform::ios,
                                         AdminDevicePlatform::web, AdminDevicePlatform::desktop}) {
        if (wireValue(platform) == text) {
            return platform;
        }
    }
    return AdminDevicePlatform::web;
}

AdminDevice AdminDevice::fromJson(const QJsonObject &json)
{
    return AdminDevice{
        .id = json::requireString(json, u"id"),
        .platform = adminDevicePlatformFromWireValue(json::requireString(json, u"platform")),
        .deviceName = json::optionalString(json, u"deviceName"),
        .registeredAt = json::requireDateTime(json, u"registeredAt"),
        .lastSeenAt = json::requireDateTime(json, u"lastSeenAt"),
    };
}

QString AdminDevice::label() const
{
    return deviceName ? *deviceName : wireValue(platform);
}

DeviceSort DeviceSort::toggled(DeviceSortField chosen) const
{
    if (chosen == field) {
        return DeviceSort{field, order == SortOrder::asc ? SortOrder::desc : SortOrder::asc};
    }
    // Example: from last seen descending, choosing name gives name ascending, and choosing name
    // again gives name descending.
    const bool textual = chosen == DeviceSortField::name || chosen == DeviceSortField::platform;
    return DeviceSort{chosen, textual ? SortOrder::asc : SortOrder::desc};
}

QString label(DeviceSortField field)
{
    switch (field) {
    case DeviceSortField::name:
        return QStringLiteral("Name");
    case DeviceSortField::platform:
        return QStringLiteral("Platform");
    case DeviceSortField::registered:
        return QStringLiteral("Registered");
    case DeviceSortField::lastSeen:
        return QStringLiteral("Last seen");
    }
    return {};
}

QString DeviceSort::label() const
{
    const bool textual = field == DeviceSortField::name || field == DeviceSortField::platform;
    const bool ascending = order == SortOrder::asc;
    const QString direction = textual ? (ascending ? QStringLiteral("A–Z") : QStringLiteral("Z–A"))
                                      : (ascending ? QStringLiteral("oldest") : QStringLiteral("newest"));
    // The namespace is needed because the member label() hides the free function of the same name.
    return admin_devices::label(field) + QStringLiteral(" · ") + direction;
}

namespace {

// Negative, zero or positive, ascending.
int compare(const AdminDevice &a, const AdminDevice &b, DeviceSortField field)
{
    switch (field) {
    case DeviceSortField::name:
        // An unnamed device sorts by its platform's wire value: an unnamed Android phone counts as
        // "android" and comes before "bob".
        return QString::compare(a.label().toLower(), b.label().toLower());
    case DeviceSortField::platform:
        // Wire values give the order ANDROID, DESKTOP, IOS, WEB, which differs from the order of
        // the enum.
        return QString::compare(wireValue(a.platform), wireValue(b.platform));
    case DeviceSortField::registered:
        return a.registeredAt < b.registeredAt ? -1 : (b.registeredAt < a.registeredAt ? 1 : 0);
    case DeviceSortField::lastSeen:
        return a.lastSeenAt < b.lastSeenAt ? -1 : (b.lastSeenAt < a.lastSeenAt ? 1 : 0);
    }
    return 0;
}

} // namespace

QList<AdminDevice> sortedDevices(QList<AdminDevice> devices, DeviceSort sort)
{
    const int direction = sort.order == SortOrder::asc ? 1 : -1;
    std::stable_sort(devices.begin(), devices.end(), [&](const AdminDevice &a, const AdminDevice &b) {
        // Descending turns the sign: a result of 1 becomes -1, so the greater device goes first.
        // Equal devices give 0 in both directions, and the strict comparison leaves them in place.
        return direction * compare(a, b, sort.field) < 0;
    });
    return devices;
}

QString deviceUsageLine(qsizetype count, bool subjectToCap, qint64 maxDevices)
{
    if (subjectToCap) {
        return QString::number(count) + QStringLiteral(" / ") + QString::number(maxDevices)
               + QStringLiteral(" device slots used");
    }
    // Only a count of 1 drops the "s", so zero reads "0 devices signed in".
    return QString::number(count) + QStringLiteral(" device") + (count == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" signed in");
}

} // namespace vardek::admin_devices
