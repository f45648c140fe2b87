#pragma once

// The administrators' edit mode of the student course screens. Course authoring adds its own
// providers here when it lands.

#include "core/state/providers.h"
#include "core/state/session_rank.h"

namespace vardek::admin_courses {

// Whether an administrator has switched the student course screens into edit mode (off at start
// and after every change of user).
inline const state::StateProvider<bool> adminContentEditModeProvider{
    [](state::Ref &) { return false; },
    {.name = "adminContentEditModeProvider", .sessionRank = state::session_rank::administration + 1}};

} // namespace vardek::admin_courses
