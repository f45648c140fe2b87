#pragma once

// Search — stand-ins until it lands.

#include "core/state/providers.h"
#include "core/state/stand_in.h"

namespace vardek::search {

inline const state::Provider<state::StandIn> courseSearchControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "courseSearchControllerProvider"}};
inline const state::Provider<state::StandIn> lessonSearchControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "lessonSearchControllerProvider"}};

} // namespace vardek::search
