/*
 * Gathers a sign-in's device description in a coroutine that awaits the keychain store twice, then
 * asks the system for the computer's name.
 */
#include "core/device/device_info_builder.h"

#include "core/storage/secure_storage.h"
#include "core/device/device_info_source.h"

namespace vardek {

namespace {

// Turns any exception from the source into a missing name, so an unreadable host name does not
// stop the sign-in.
std::optional<QString> computerNameOf(const DeviceInfoSource &source)
{
    try {
        return source.computerName();
    } catch (...) {
        return std::nullopt;
    }
}

// The pointers and the address are taken by value because the coroutine frame must own them across
// suspensions; the builder itself may be gone before the task ends.
QCoro::Task<DeviceInfo> buildDeviceInfo(std::shared_ptr<SecureStorage> storage,
                                        std::shared_ptr<DeviceInfoSource> source, QString email)
{
    DeviceInfo info;
    info.deviceIdentifier = co_await storage->readOrCreateDeviceIdentifier();
    info.deviceProof = co_await storage->readDeviceProof(email);
    info.deviceName = computerNameOf(*source);
    info.platform = DevicePlatform::desktop;
    co_return info;
}

} // namespace

DeviceInfoBuilder::DeviceInfoBuilder(std::shared_ptr<SecureStorage> storage, std::shared_ptr<DeviceInfoSource> source)
    : storage_(std::move(storage)), source_(std::move(source))
{
}

QCoro::Task<DeviceInfo> DeviceInfoBuilder::build(QString email) const
{
    return buildDeviceInfo(storage_, source_, std::move(email));
}

} // namespace vardek
