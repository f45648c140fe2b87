#pragma once

// What the operating system tells about this computer.

#include <QString>

#include <stdexcept>

namespace vardek {

class DeviceInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DeviceInfoSource {
public:
    virtual ~DeviceInfoSource() = default;

    // The computer's name as the system reports it (possibly empty). Throws DeviceInfoError when
    // it cannot be read.
    virtual QString computerName() const = 0;
};

// Linux: the host name.
class LinuxDeviceInfoSource final : public DeviceInfoSource {
public:
    QString computerName() const override;
};

} // namespace vardek
