#pragma once

#include "core/async/clock.h"
#include "core/state/providers.h"

namespace vardek {

// The clock of the run; tests override it with a manual clock.
inline const state::Provider<Clock *> clockProvider{[](state::Ref &) { return &Clock::system(); },
                                                    {.name = "clockProvider"}};

} // namespace vardek
