#pragma once

// A DeviceInfoSource for tests: a fixed computer name, or one that cannot be read.

#include "core/device/device_info_source.h"

#include <optional>

namespace vardek::test {

class FakeDeviceInfoSource final : public DeviceInfoSource {
public:
    // No name: computerName() throws, as when the system cannot tell.
    explicit FakeDeviceInfoSource(std::optional<QString> name = std::nullopt) : name_(std::move(name)) {}

    QString computerName() const override
    {
        if (!name_) {
            throw DeviceInfoError("computer name unavailable (test)");
        }
        return *name_;
    }

private:
    std::optional<QString> name_;
};

} // namespace vardek::test
