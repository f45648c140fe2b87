#pragma once

// The channel "vardek/notifications": "clearThread" with a course id closes every shown
// notification of that course's thread and then answers empty. A missing or non-text argument,
// and any other method name (names are case-sensitive), is answered not implemented.

#include "core/system/channel_names.h"

#include <memory>

namespace vardek {

class DesktopNotifier;
class MethodChannelRegistry;

void serveNotificationChannel(MethodChannelRegistry &channels, std::shared_ptr<DesktopNotifier> notifier);

} // namespace vardek
