/*
 * Brings up the platform for one run, installing the services before the channels and the
 * initialisation that follow.
 */
#include "platform/host_session.h"

#include "core/system/desktop_notifier.h"
#include "platform/host_startup.h"
#include "platform/linux_platform_services.h"
#include "platform/notification_channel.h"

namespace vardek {

HostSession::HostSession() : services_(createLinuxPlatformServices())
{
    // The library reads these from its first step on.
    installed_.emplace(*services_);
    serveNotificationChannel(services_->channels(), services_->get<ServiceRole::desktopNotifications>());
    keyboard_.install(services_->channels());
    initializePlatform(*services_);
}

// Members go in reverse order of declaration, so installed_ ends before the services_ it was made
// from.
HostSession::~HostSession() = default;

} // namespace vardek
