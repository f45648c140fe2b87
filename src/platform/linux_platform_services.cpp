#include "platform/linux_platform_services.h"

#include "core/storage/qt_keychain_backend.h"
#include "platform/app_directories.h"
#include "core/system/desktop_notifier.h"
#include "core/device/device_info_source.h"
#include "platform/display_wake_lock.h"
#include "platform/file_picker.h"
#include "platform/freedesktop_notifier.h"
#include "platform/media_engine.h"
#include "platform/package_info.h"
#include "platform/share_sheet.h"
#include "platform/url_launcher.h"

namespace vardek {

namespace {

std::shared_ptr<PlatformComponent> available()
{
    return std::make_shared<FixedComponent>(FixedComponent::available());
}

} // namespace

std::unique_ptr<PlatformServices> createLinuxPlatformServices()
{
    auto services = std::make_unique<PlatformServices>();
    const auto picker = std::make_shared<QtFilePicker>();
    const auto launcher = std::make_shared<DesktopUrlLauncher>();
    const auto mediaEngine = std::make_shared<MediaEngine>();
    const auto noPush = std::make_shared<FixedComponent>(
        FixedComponent::unavailable(QStringLiteral("Push messaging is not used by the desktop app.")));

    services->add<ServiceRole::deviceInfo>(std::make_shared<LinuxDeviceInfoSource>());
    services->add<ServiceRole::filePicker>(picker);
    // Images are picked with the same dialog, filtered to images by the caller.
    services->add<ServiceRole::imageFileSelector>(picker);
    services->add<ServiceRole::pushMessagingCore>(noPush);
    services->add<ServiceRole::pushMessagingClient>(noPush);
    // The web engine is loaded by the first view that embeds a page, not here.
    services->add<ServiceRole::webView>(available());
    // The notifier and the wake lock reach the session bus when first used, not at start-up: a
    // connection waits for the bus's answer. Without a bus nothing is posted for the whole run.
    services->add<ServiceRole::desktopNotifications>(std::make_shared<FreedesktopNotifier>());
    services->add<ServiceRole::keychain>(std::make_shared<QtKeychainBackend>());
    services->add<ServiceRole::mediaEngine>(mediaEngine);
    // Video is drawn by the media engine: it is there when the engine is.
    services->add<ServiceRole::mediaVideoOutput>(mediaEngine);
    services->add<ServiceRole::packageInfo>(std::make_shared<PackageInfo>(PackageInfo::thisBuild()));
    services->add<ServiceRole::appDirectories>(std::make_shared<StandardAppDirectories>());
    services->add<ServiceRole::pdfEngine>(available());
    services->add<ServiceRole::audioRecorder>(available());
    services->add<ServiceRole::shareSheet>(std::make_shared<DesktopShareSheet>(launcher, picker));
    services->add<ServiceRole::sqlite>(available());
    services->add<ServiceRole::urlLauncher>(launcher);
    services->add<ServiceRole::displayWakeLock>(std::make_shared<ScreenSaverWakeLock>());
    return services;
}

} // namespace vardek
