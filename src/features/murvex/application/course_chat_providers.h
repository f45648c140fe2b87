#pragma once

// Course chat state that the session owner and the session reset need. The conversation
// controller, the staff flag and the open conversation are stand-ins until the chat lands.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "core/state/stand_in.h"
#include "features/murvex/application/course_chat_push_registrar.h"

#include <QString>

#include <memory>
#include <optional>

namespace vardek::murvex {

inline const state::ProviderFamily<QString, state::StandIn> courseChatControllerProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; },
    {.autoDispose = true, .name = "courseChatControllerProvider", .sessionRank = state::session_rank::courseChat + 1}};
inline const state::Provider<state::StandIn> murvexIsStaffProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "murvexIsStaffProvider", .sessionRank = state::session_rank::courseChat + 2}};
inline const state::StateProvider<std::optional<state::StandIn>> openCourseChatConversationProvider{
    [](state::Ref &) { return std::optional<state::StandIn>(); }, {.name = "openCourseChatConversationProvider", .sessionRank = state::session_rank::courseChat + 3}};

// The course chosen from a course-chat desktop notification, or none. The root view sets it
// back to none after reading it.
inline const state::StateProvider<std::optional<QString>> courseChatLaunchCourseIdProvider{
    [](state::Ref &) { return std::optional<QString>(); }, {.name = "courseChatLaunchCourseIdProvider", .sessionRank = state::session_rank::courseChat + 4}};

// The one push registrar of the run.
inline const state::Provider<std::shared_ptr<CourseChatPushRegistrar>> courseChatPushRegistrarProvider{
    [](state::Ref &ref) { return std::make_shared<CourseChatPushRegistrar>(ref.watch(apiClientProvider)); },
    {.name = "courseChatPushRegistrarProvider"}};

// Runs the course-chat alert service while a user is signed in (stand-in until the chat lands).
// The root view keeps it alive for the whole run.
inline const state::Provider<state::StandIn> courseChatAlertsProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "courseChatAlertsProvider"}};
// Push messaging: this desktop build does no work here.
inline const state::Provider<state::StandIn> courseChatPushProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "courseChatPushProvider"}};

} // namespace vardek::murvex
