#pragma once

// The run's router, for screens that navigate. The app defines it over its own router (with the
// route table and the redirect); a screen test overrides it with a router of its own.

#include "core/router/router.h"
#include "core/state/providers.h"

#include <memory>

namespace vardek {

extern const state::Provider<std::shared_ptr<Router>> routerProvider;

} // namespace vardek
