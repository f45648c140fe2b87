/*
 * Declares five providers that ignore their arguments and return an empty StandIn, so reading one
 * starts no request. Three are families keyed by a QString, and two of those are disposed
 * automatically.
 */
#pragma once

// Administration of people and access — stand-ins until it lands.

#include "core/state/providers.h"
#include "core/state/stand_in.h"

#include <QString>

namespace vardek::admin_people {

inline const state::ProviderFamily<QString, state::StandIn> adminUserDevicesProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; },
    {.autoDispose = true, .name = "adminUserDevicesProvider"}};
// This name and adminRolesProvider also exist in vardek::admin_users with real types, so code that
// sees both namespaces has to qualify them.
inline const state::Provider<state::StandIn> adminUserListControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "adminUserListControllerProvider"}};
inline const state::Provider<state::StandIn> adminRolesProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "adminRolesProvider"}};
inline const state::ProviderFamily<QString, state::StandIn> adminEnrollmentListControllerProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "adminEnrollmentListControllerProvider"}};
inline const state::ProviderFamily<QString, state::StandIn> adminUserEnrollmentsProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; },
    {.autoDispose = true, .name = "adminUserEnrollmentsProvider"}};

} // namespace vardek::admin_people
