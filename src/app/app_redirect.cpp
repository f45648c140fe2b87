/*
 * Turns the session state into a destination, checking loading first, then errors, then the
 * sign-in status. Locations asked for too early go into the memory with the last user as owner,
 * and an authenticated run at the splash, login or a public page takes them out again. Returning
 * nothing means stay, so redirecting settles once the target is reached.
 */
#include "app/app_redirect.h"

#include "core/router/app_routes.h"

namespace vardek {

namespace {

// The location's path, followed by "?" and its query when it has one.
QString locationWithQuery(const RouteLocation &location)
{
    return location.toString();
}

void remember(const RouteLocation &location, RedirectMemory &memory)
{
    if (location.path != routes::changePassword) {
        memory.pendingDeepLink = locationWithQuery(location);
        memory.pendingDeepLinkOwner = memory.lastSignedInUser;
    }
}

// The remembered location for `userId`, consumed: none when it was left by another user.
std::optional<QString> takePendingDeepLink(RedirectMemory &memory, const std::optional<QString> &userId)
{
    // Both fields are emptied before the owner is compared, so a location refused to one user is
    // gone for the next. Owner "u1" with user "u2" gives none; without an owner, whoever signs in
    // gets it.
    std::optional<QString> remembered = std::exchange(memory.pendingDeepLink, std::nullopt);
    const std::optional<QString> owner = std::exchange(memory.pendingDeepLinkOwner, std::nullopt);
    if (owner && owner != userId) {
        return std::nullopt;
    }
    return remembered;
}

// Compares paths without the query, so a target that is already open gives no redirect, which
// would otherwise repeat.
std::optional<QString> goUnlessAt(const RouteLocation &location, const QString &target)
{
    return location.path == target ? std::nullopt : std::optional<QString>(target);
}

} // namespace

std::optional<QString> appRedirect(const RouteLocation &location, const state::AsyncValue<auth::AuthState> &session,
                                   bool splashReleased, RedirectMemory &memory)
{
    const QString &path = location.path;
    const bool atSplash = path == routes::splash;
    const bool atPublic = publicLocations.contains(path);

    // Tested first, so a loading session leads to the splash even if it still holds a value.
    if (session.isLoading() || (!session.hasValue() && !session.hasError())) {
        if (!atSplash && !atPublic) {
            remember(location, memory);
        }
        return goUnlessAt(location, routes::splash);
    }
    if (session.isError() || !session.hasValue()) {
        return goUnlessAt(location, routes::login);
    }

    const auth::AuthState &state = *session.valueOrNull();
    // Noted before the switch and kept on sign-out, so remember can name the owner of the page a
    // session left behind.
    if (state.status != auth::AuthStatus::unauthenticated && state.user) {
        memory.lastSignedInUser = state.user->id;
    }
    switch (state.status) {
    case auth::AuthStatus::mustChangePassword:
        return goUnlessAt(location, routes::changePassword);
    case auth::AuthStatus::authenticated: {
        const bool isAdministrator = state.user && state.user->isAdministrator();
        const bool canReadAudit = state.user && state.user->canReadAudit();
        // Comes ahead of the stay rule, so an administration path is judged by role even when it
        // is already open.
        if (const auto redirect = adminDeepLinkRedirect(path, canReadAudit, isAdministrator)) {
            return redirect;
        }
        if (!atSplash && path != routes::login && !atPublic) {
            return std::nullopt;
        }
        const std::optional<QString> remembered =
            takePendingDeepLink(memory, state.user ? std::optional<QString>(state.user->id) : std::nullopt);
        return restorePendingDeepLink(remembered, canReadAudit, isAdministrator);
    }
    case auth::AuthStatus::unauthenticated:
        // The splash stays up for a signed-out user until it is released; the refresh on release
        // runs this again and leads to login.
        if (!splashReleased && atSplash) {
            return std::nullopt;
        }
        if (!atSplash && !atPublic) {
            remember(location, memory);
            memory.skipLoginEntrance = true;
        }
        return atPublic ? std::nullopt : std::optional<QString>(routes::login);
    }
    return std::nullopt;
}

std::optional<QString> stackBaseFor(const RouteLocation &bottom, const state::AsyncValue<auth::AuthState> &session)
{
    // A loading session counts as none here, even if it carries a value.
    const auth::AuthState *state = session.isLoading() ? nullptr : session.valueOrNull();
    if (!state || state->status != auth::AuthStatus::authenticated) {
        return std::nullopt;
    }
    const QString &path = bottom.path;
    if (path == routes::home || path == routes::splash || path == routes::changePassword
        || publicLocations.contains(path)) {
        return std::nullopt;
    }
    return routes::home;
}

} // namespace vardek
