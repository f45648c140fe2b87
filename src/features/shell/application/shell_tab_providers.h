#pragma once

// The tabs of the two role shells and the selected tab of each. Other screens switch tabs by
// setting these providers.

#include "core/state/providers.h"
#include "core/state/session_rank.h"

namespace vardek::shell {

// The student shell's tabs, in their order.
enum class StudentTab { home, explore, learning, alerts, account };
inline constexpr int studentTabCount = 5;

// The administrator shell's tabs, in their order.
enum class AdminTab { overview, courses, questionLibrary, users, devices, categories, reports, auditLog, settings };
inline constexpr int adminTabCount = 9;

inline const state::StateProvider<StudentTab> studentShellTabProvider{
    [](state::Ref &) { return StudentTab::home; },
    {.name = "studentShellTabProvider", .sessionRank = state::session_rank::shells + 1}};
inline const state::StateProvider<AdminTab> adminShellTabProvider{
    [](state::Ref &) { return AdminTab::overview; },
    {.name = "adminShellTabProvider", .sessionRank = state::session_rank::shells + 2}};

} // namespace vardek::shell
