#pragma once

// The platform services of the Linux program, registered in their fixed order. Nothing is started
// or loaded here: the media engine starts in the start-up sequence (startPlatform), and the
// components recorded by role load their libraries when the app first uses them.

#include "core/system/platform_services.h"

#include <memory>

namespace vardek {

std::unique_ptr<PlatformServices> createLinuxPlatformServices();

} // namespace vardek
