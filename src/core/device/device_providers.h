#pragma once

// The device-identity providers.

#include "core/device/device_info_builder.h"
#include "core/state/providers.h"
#include "core/storage/storage_providers.h"
#include "core/device/device_info_source.h"

#include <memory>

namespace vardek {

// What the system tells about this computer; tests override it with a fake.
inline const state::Provider<std::shared_ptr<DeviceInfoSource>> deviceInfoSourceProvider{
    [](state::Ref &) -> std::shared_ptr<DeviceInfoSource> { return std::make_shared<LinuxDeviceInfoSource>(); },
    state::ProviderOptions{.name = "deviceInfoSourceProvider"}};

// Built over the store of secureStorageProvider (watched).
inline const state::Provider<std::shared_ptr<DeviceInfoBuilder>> deviceInfoBuilderProvider{
    [](state::Ref &ref) {
        return std::make_shared<DeviceInfoBuilder>(ref.watch(secureStorageProvider),
                                                   ref.watch(deviceInfoSourceProvider));
    },
    state::ProviderOptions{.name = "deviceInfoBuilderProvider"}};

} // namespace vardek
