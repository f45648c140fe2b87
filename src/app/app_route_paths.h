#pragma once

// The app's route table as the router matches it: every route's pattern and its child routes, in
// the order the router tries them, without their pages (appRouteTable gives each its page). It
// names no screen, so the matching of outside locations can be fuzzed without them.

#include "core/router/router.h"

#include <QList>

namespace vardek::app {

QList<RouteDefinition> appRoutePaths();

} // namespace vardek::app
