#pragma once

// What the student shell needs from the notifications feature, in one place: the unread count on
// the "Alerts" destination and a way to refresh the notification list when the user comes back to
// that tab.

#include "core/state/providers.h"

#include <functional>

namespace vardek::shell {

// The unread count for the "Alerts" badge; 0 while the count is loading or has failed.
inline const state::Provider<int> shellUnreadCountProvider{[](state::Ref &) { return 0; },
                                                           {.name = "shellUnreadCountProvider"}};

// Refreshes the notification list (fire and forget).
inline const state::Provider<std::function<void()>> shellRefreshNotificationsProvider{
    [](state::Ref &) { return std::function<void()>([] {}); }, {.name = "shellRefreshNotificationsProvider"}};

} // namespace vardek::shell
