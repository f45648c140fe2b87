#pragma once

#include "core/state/providers.h"
#include "core/state/stand_in.h"

namespace vardek::notifications {

// The in-app notification list and the unread count (stand-ins until notifications land).
inline const state::Provider<state::StandIn> notificationListControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "notificationListControllerProvider"}};
inline const state::Provider<state::StandIn> unreadCountControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "unreadCountControllerProvider"}};

} // namespace vardek::notifications
