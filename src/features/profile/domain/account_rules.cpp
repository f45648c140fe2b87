/*
 * Turns platforms, names and limits into display text; a device title falls back on the platform
 * label.
 */
#include "features/profile/domain/account_rules.h"

namespace vardek::profile {

QString platformLabel(DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::android:
        return QStringLiteral("Android");
    case DevicePlatform::ios:
        return QStringLiteral("iOS");
    case DevicePlatform::web:
        return QStringLiteral("Web");
    // Desktop leaves the switch for the final return, which also covers a value outside the listed
    // cases.
    case DevicePlatform::desktop:
        break;
    }
    return QStringLiteral("Desktop");
}

QString deviceTitle(const std::optional<QString> &deviceName, DevicePlatform platform)
{
    // Only a missing name falls back; a present but empty one is returned as it is.
    return deviceName ? *deviceName : platformLabel(platform);
}

QString deviceCountText(int deviceCount, int limit)
{
    return QStringLiteral("%1 / %2").arg(deviceCount).arg(limit);
}

QString deviceLimitSentence(int limit)
{
    // A limit of 1 gives "1 device", 0 gives "0 devices".
    return QStringLiteral("Up to %1 device%2 can be registered to your account at a time. Ask an administrator to "
                          "reset a device if you need a new one.")
        .arg(limit)
        .arg(limit == 1 ? QString() : QStringLiteral("s"));
}

} // namespace vardek::profile
