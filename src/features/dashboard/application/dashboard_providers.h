#pragma once

#include "core/state/providers.h"
#include "core/state/stand_in.h"

namespace vardek::dashboard {

// The dashboard summary of the signed-in user (stand-in until the dashboard lands).
inline const state::Provider<state::StandIn> dashboardProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "dashboardProvider"}};

} // namespace vardek::dashboard
