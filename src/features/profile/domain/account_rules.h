#pragma once

// The texts of the account page and the avatar menu, as pure functions.

#include "core/device/device_info.h"

#include <QString>

namespace vardek::profile {

// "Android", "iOS", "Desktop", "Web".
QString platformLabel(DevicePlatform platform);
// The device's reported name, or its platform label when it reported none.
QString deviceTitle(const std::optional<QString> &deviceName, DevicePlatform platform);
// "1 / 2": the registered devices against the limit.
QString deviceCountText(int deviceCount, int limit);
// "Up to 2 devices can be registered …", with "device" for a limit of exactly 1.
QString deviceLimitSentence(int limit);

// The device limit while no user is known.
inline constexpr int defaultDeviceLimit = 2;

} // namespace vardek::profile
