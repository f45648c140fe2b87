#pragma once

// Every platform service as a fake, registered in the host's order and installed (as what
// platformServices() returns) for the object's life. The media engine is the real one, not
// started (a test may give it another opener); the directories are temporary folders removed
// with the object.

#include "platform/app_directories.h"
#include "platform/media_engine.h"
#include "core/system/platform_services.h"
#include "support/fake_desktop_notifier.h"
#include "support/fake_device_info_source.h"
#include "support/fake_display_wake_lock.h"
#include "support/fake_file_picker.h"
#include "support/fake_share_sheet.h"
#include "support/fake_url_launcher.h"
#include "support/memory_keychain.h"

#include <QTemporaryDir>

#include <memory>

namespace vardek::test {

class TemporaryAppDirectories final : public AppDirectories {
public:
    QString applicationSupport() const override { return applicationSupport_.path(); }
    QString temporary() const override { return temporary_.path(); }

private:
    QTemporaryDir applicationSupport_;
    QTemporaryDir temporary_;
};

class FakePlatformServices {
public:
    explicit FakePlatformServices(MediaEngine::Opener mediaOpener = &MediaEngine::openMpv);
    ~FakePlatformServices();

    std::shared_ptr<FakeDeviceInfoSource> deviceInfo =
        std::make_shared<FakeDeviceInfoSource>(QStringLiteral("Test computer"));
    std::shared_ptr<FakeFilePicker> filePicker = std::make_shared<FakeFilePicker>();
    std::shared_ptr<FakeDesktopNotifier> notifier = std::make_shared<FakeDesktopNotifier>();
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    std::shared_ptr<MediaEngine> mediaEngine;
    std::shared_ptr<TemporaryAppDirectories> directories = std::make_shared<TemporaryAppDirectories>();
    std::shared_ptr<FakeShareSheet> shareSheet = std::make_shared<FakeShareSheet>();
    std::shared_ptr<FakeUrlLauncher> urlLauncher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<FakeDisplayWakeLock> wakeLock = std::make_shared<FakeDisplayWakeLock>();

    PlatformServices services;

private:
    ScopedPlatformServices installed_{services};
};

} // namespace vardek::test
