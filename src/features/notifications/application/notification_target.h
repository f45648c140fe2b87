#pragma once

#include "features/notifications/domain/app_notification.h"

#include <QString>

#include <optional>

namespace vardek::state {
class Container;
}

namespace vardek::notifications {

// Where a notification leads: the lesson player when its metadata names a course and a lesson,
// the course outline when it names only a course, nowhere otherwise. An id that is empty or
// carries a path or query character ('/', '?', '#', '%') is taken as absent, so data from the
// service can only fill one path segment.
std::optional<QString> notificationTargetLocation(const AppNotification &notification);

// Pushes the notification's target location on the run's router (routerProvider), or does nothing.
void openNotificationTarget(state::Container &container, const AppNotification &notification);

} // namespace vardek::notifications
