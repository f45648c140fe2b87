#pragma once

// Audit log and categories administration — stand-ins until they land.

#include "core/state/providers.h"
#include "core/state/stand_in.h"

namespace vardek::admin_audit {

inline const state::Provider<state::StandIn> adminAuditListControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "adminAuditListControllerProvider"}};
inline const state::Provider<state::StandIn> adminCategoryTreeProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "adminCategoryTreeProvider"}};

} // namespace vardek::admin_audit
