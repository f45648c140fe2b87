#pragma once

// The router of the app: its route table, the redirect by session state, the remembered location,
// the splash hold and the refresh signal. Created once per run by the root view's first build.

#include "app/splash_hold.h"
#include "core/async/clock_provider.h"
#include "app/app_redirect.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/state/providers.h"

#include <memory>

namespace vardek::app {

// Set once a signed-out user was sent to the sign-in page from another location; the sign-in
// page then skips its entrance animation. Never reset during the run.
inline const state::StateProvider<bool> skipLoginEntranceProvider{[](state::Ref &) { return false; },
                                                                  {.name = "skipLoginEntranceProvider"}};

// What the redirect remembers for the whole run, the pending deep link above all (not part of the
// session reset).
inline const state::Provider<std::shared_ptr<RedirectMemory>> pendingDeepLinkProvider{
    [](state::Ref &) { return std::make_shared<RedirectMemory>(); }, {.name = "pendingDeepLinkProvider"}};

// Created with the router; released 600 ms later.
inline const state::Provider<std::shared_ptr<SplashHold>> splashHoldProvider{
    [](state::Ref &ref) { return std::make_shared<SplashHold>(*ref.watch(clockProvider)); },
    {.name = "splashHoldProvider"}};

// The router, created once per run.
extern const state::Provider<std::shared_ptr<Router>> appRouterProvider;

// The route table (exposed for tests).
QList<RouteDefinition> appRouteTable(state::Container &container);

// Pushes the course's chat above the current page unless it is the current page already.
void openLaunchedCourseChat(Router &router, const QString &courseId);

} // namespace vardek::app
