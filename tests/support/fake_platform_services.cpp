/*
 * Fills the service registry with one object per role, so code under test finds each registered
 * service without touching the desktop. Roles with a fake of their own share that object with the
 * test through the public members, and the remaining ones get a plain component that reports
 * itself available.
 */
#include "support/fake_platform_services.h"

#include "platform/package_info.h"

namespace vardek::test {

namespace {

std::shared_ptr<PlatformComponent> component()
{
    return std::make_shared<FixedComponent>(FixedComponent::available());
}

} // namespace

FakePlatformServices::FakePlatformServices(MediaEngine::Opener mediaOpener)
    : mediaEngine(std::make_shared<MediaEngine>(std::move(mediaOpener)))
{
    // The members, the scoped installation included, are constructed before this body runs. That
    // installation is declared last and so is destroyed first, before the registry and the fakes.
    services.add<ServiceRole::deviceInfo>(deviceInfo);
    services.add<ServiceRole::filePicker>(filePicker);
    // One picker serves both roles, so a test controls them through a single object.
    services.add<ServiceRole::imageFileSelector>(filePicker);
    services.add<ServiceRole::pushMessagingCore>(component());
    services.add<ServiceRole::pushMessagingClient>(component());
    services.add<ServiceRole::webView>(component());
    services.add<ServiceRole::desktopNotifications>(notifier);
    services.add<ServiceRole::keychain>(keychain);
    services.add<ServiceRole::mediaEngine>(mediaEngine);
    services.add<ServiceRole::mediaVideoOutput>(mediaEngine);
    services.add<ServiceRole::packageInfo>(std::make_shared<PackageInfo>(PackageInfo::thisBuild()));
    services.add<ServiceRole::appDirectories>(directories);
    services.add<ServiceRole::pdfEngine>(component());
    services.add<ServiceRole::audioRecorder>(component());
    services.add<ServiceRole::shareSheet>(shareSheet);
    services.add<ServiceRole::sqlite>(component());
    services.add<ServiceRole::urlLauncher>(urlLauncher);
    services.add<ServiceRole::displayWakeLock>(wakeLock);
}

FakePlatformServices::~FakePlatformServices() = default;

} // namespace vardek::test
