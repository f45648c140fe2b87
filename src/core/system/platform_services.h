#pragma once

// The platform services of the run, in the order the host registers them, keyed by the role each
// serves. Each role has one interface type (ServiceInterface), so a lookup is typed:
//
//     platformServices().get<ServiceRole::urlLauncher>()->open(url);
//
// The host builds the Linux services (createLinuxPlatformServices) and installs them before the
// library starts; tests install fakes with ScopedPlatformServices. The registry also holds the
// method channels that the host serves.

#include "core/system/method_channel.h"

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace vardek {

class AppDirectories;
class DesktopNotifier;
class DeviceInfoSource;
class DisplayWakeLock;
class FilePicker;
class KeychainBackend;
class MediaEngine;
class PackageInfo;
class PlatformComponent;
class ShareSheet;
class UrlLauncher;

// In registration order.
enum class ServiceRole {
    deviceInfo,
    filePicker,
    imageFileSelector,
    pushMessagingCore,
    pushMessagingClient,
    webView,
    desktopNotifications,
    keychain,
    mediaEngine,
    mediaVideoOutput,
    packageInfo,
    appDirectories,
    pdfEngine,
    audioRecorder,
    shareSheet,
    sqlite,
    urlLauncher,
    displayWakeLock,
};

// For messages and logs: "device information", "file picker", ...
QString roleName(ServiceRole role);

template <ServiceRole role>
struct ServiceInterface {
    // The parts the app reaches through libraries of their own are recorded as components.
    using type = PlatformComponent;
};
template <>
struct ServiceInterface<ServiceRole::deviceInfo> {
    using type = DeviceInfoSource;
};
template <>
struct ServiceInterface<ServiceRole::filePicker> {
    using type = FilePicker;
};
template <>
struct ServiceInterface<ServiceRole::imageFileSelector> {
    using type = FilePicker;
};
template <>
struct ServiceInterface<ServiceRole::desktopNotifications> {
    using type = DesktopNotifier;
};
template <>
struct ServiceInterface<ServiceRole::keychain> {
    using type = KeychainBackend;
};
template <>
struct ServiceInterface<ServiceRole::mediaEngine> {
    using type = MediaEngine;
};
template <>
struct ServiceInterface<ServiceRole::packageInfo> {
    using type = PackageInfo;
};
template <>
struct ServiceInterface<ServiceRole::appDirectories> {
    using type = AppDirectories;
};
template <>
struct ServiceInterface<ServiceRole::shareSheet> {
    using type = ShareSheet;
};
template <>
struct ServiceInterface<ServiceRole::urlLauncher> {
    using type = UrlLauncher;
};
template <>
struct ServiceInterface<ServiceRole::displayWakeLock> {
    using type = DisplayWakeLock;
};

template <ServiceRole role>
using ServiceFor = typename ServiceInterface<role>::type;

class PlatformServices {
public:
    PlatformServices() = default;
    PlatformServices(const PlatformServices &) = delete;
    PlatformServices &operator=(const PlatformServices &) = delete;

    // Appends the service. Throws std::logic_error for a null service or a role already there.
    template <ServiceRole role>
    void add(std::shared_ptr<ServiceFor<role>> service)
    {
        append(role, std::shared_ptr<void>(std::move(service)));
    }

    // Throws std::logic_error when the role has no service.
    template <ServiceRole role>
    std::shared_ptr<ServiceFor<role>> get() const
    {
        return std::static_pointer_cast<ServiceFor<role>>(find(role));
    }

    bool contains(ServiceRole role) const;
    // In registration order.
    QList<ServiceRole> roles() const;

    MethodChannelRegistry &channels() { return channels_; }

private:
    struct Entry {
        ServiceRole role;
        std::shared_ptr<void> service;
    };

    void append(ServiceRole role, std::shared_ptr<void> service);
    const std::shared_ptr<void> &find(ServiceRole role) const;

    std::vector<Entry> entries_;
    MethodChannelRegistry channels_;
};

// The services installed for the run. Throws std::logic_error when none are.
PlatformServices &platformServices();
bool hasPlatformServices();

// Installs services (not owned) for as long as it lives, then puts back what was installed
// before.
class ScopedPlatformServices {
public:
    explicit ScopedPlatformServices(PlatformServices &services);
    ~ScopedPlatformServices();
    ScopedPlatformServices(const ScopedPlatformServices &) = delete;
    ScopedPlatformServices &operator=(const ScopedPlatformServices &) = delete;

private:
    PlatformServices *previous_;
};

} // namespace vardek
