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
    // Whose session the remembered location was left in (the user signed in last); none for one
    // asked for before anybody signed in during this run. Only that user is taken back to it.
    std::optional<QString> pendingDeepLinkOwner;
    // The user last seen signed in during this run.
    std::optional<QString> lastSignedInUser;
    // Set once a signed-out user was sent to the sign-in page from another location.
    bool skipLoginEntrance = false;
};

// The location to go to instead of `location`, or nothing to stay. May update `memory`.
// "/change-password" is never remembered: after a password change the next sign-in must not lead
// back to it. A location left behind by a session that ended belongs to that session's user: the
// next sign-in of another user goes home, so nobody lands on the previous user's page.
std::optional<QString> appRedirect(const RouteLocation &location, const state::AsyncValue<auth::AuthState> &session,
                                   bool splashReleased, RedirectMemory &memory);

// The page a stack stands on when `bottom` would be its only page: "/home" for a signed-in user
// at any page but the shells, the splash, the public pages and "/change-password" (a remembered
// or launched page, or one opened in place of the stack, can always go back home); none otherwise.
std::optional<QString> stackBaseFor(const RouteLocation &bottom, const state::AsyncValue<auth::AuthState> &session);

} // namespace vardek
