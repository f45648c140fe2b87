#pragma once

#include "core/state/providers.h"

namespace vardek::shell {

// The selected tab of each role shell, by index; other screens switch tabs by setting them.
inline const state::StateProvider<int> studentShellTabProvider{[](state::Ref &) { return 0; },
                                                               {.name = "studentShellTabProvider"}};
inline const state::StateProvider<int> adminShellTabProvider{[](state::Ref &) { return 0; },
                                                             {.name = "adminShellTabProvider"}};

} // namespace vardek::shell
