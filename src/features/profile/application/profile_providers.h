#pragma once

#include "core/state/providers.h"
#include "core/state/stand_in.h"

namespace vardek::profile {

// The signed-in user's registered devices (stand-in until the account page lands).
inline const state::Provider<state::StandIn> myDevicesProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "myDevicesProvider"}};

} // namespace vardek::profile
