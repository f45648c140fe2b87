#pragma once

// Where a user may be, decided from the session state: the redirect that the router runs for every
// navigation and whenever the session state or the splash hold changes.

#include "core/router/route_location.h"
#include "core/state/async_value.h"
#include "features/auth/domain/auth_state.h"

#include <QString>

#include <optional>

namespace vardek {

// What the redirect remembers between runs (for the whole run of the program).
struct RedirectMemory {
    // The location asked for while nobody was signed in, path and query; opened after sign-in.
    std::optional<QString> pendingDeepLink;
    // Set once a signed-out user was sent to the sign-in page from another location.
    bool skipLoginEntrance = false;
};

// The location to go to instead of `location`, or nothing to stay. May update `memory`.
// "/change-password" is never remembered: after a password change the next sign-in must not lead
// back to it.
std::optional<QString> appRedirect(const RouteLocation &location, const state::AsyncValue<auth::AuthState> &session,
                                   bool splashReleased, RedirectMemory &memory);

} // namespace vardek
