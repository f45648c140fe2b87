#pragma once

#include "core/state/providers.h"
#include "core/state/session_rank.h"

namespace vardek::shell {

// The selected tab of each role shell, by index; other screens switch tabs by setting them.
inline const state::StateProvider<int> studentShellTabProvider{[](state::Ref &) { return 0; },
                                                               {.name = "studentShellTabProvider", .sessionRank = state::session_rank::shells + 1}};
inline const state::StateProvider<int> adminShellTabProvider{[](state::Ref &) { return 0; },
                                                             {.name = "adminShellTabProvider", .sessionRank = state::session_rank::shells + 2}};

} // namespace vardek::shell
