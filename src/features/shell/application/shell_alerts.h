#pragma once

// What the student shell needs from the notifications feature, in one place: the unread count on
// the "Alerts" destination and a way to refresh the notification list when the user comes back to
// that tab. Tests override these to drive the shell alone.

#include "core/state/providers.h"
#include "features/notifications/application/notification_providers.h"

#include <functional>

namespace vardek::shell {

// The unread count for the "Alerts" badge; 0 before the first count and after a failed one (a
// reload keeps showing the previous count).
inline const state::Provider<int> shellUnreadCountProvider{
    [](state::Ref &ref) {
        const auto count = ref.watch(notifications::unreadCountControllerProvider);
        const int *value = count.valueOrNull();
        return count.hasError() || !value ? 0 : *value;
    },
    {.name = "shellUnreadCountProvider"}};

// Refreshes the notification list (fire and forget).
inline const state::Provider<std::function<void()>> shellRefreshNotificationsProvider{
    [](state::Ref &ref) {
        state::Container *container = &ref.container();
        return std::function<void()>(
            [container] { (void)state::notifierOf(*container, notifications::notificationListControllerProvider).refresh(); });
    },
    {.name = "shellRefreshNotificationsProvider"}};

} // namespace vardek::shell
