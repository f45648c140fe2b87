#pragma once

// The catalog — stand-ins until it lands.

#include "core/state/providers.h"
#include "core/state/stand_in.h"

#include <QString>

namespace vardek::catalog {

inline const state::Provider<state::StandIn> courseListControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "courseListControllerProvider"}};
inline const state::ProviderFamily<QString, state::StandIn> courseDetailProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "courseDetailProvider"}};
inline const state::Provider<state::StandIn> categoryTreeProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "categoryTreeProvider"}};

} // namespace vardek::catalog
