#pragma once

#include "core/state/providers.h"
#include "core/state/stand_in.h"

namespace vardek::enrollments {

// The one paged list of the student's enrolments (stand-in until the enrolments land).
inline const state::Provider<state::StandIn> enrollmentListControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "enrollmentListControllerProvider"}};

} // namespace vardek::enrollments
