#pragma once

#include "features/auth/domain/authenticated_user.h"

#include <QString>

#include <optional>

namespace vardek::auth {

enum class AuthStatus { unauthenticated, mustChangePassword, authenticated };

// Where the session stands, its user, and a sentence that the sign-in page shows once after the
// session ended.
struct AuthState {
    AuthStatus status = AuthStatus::unauthenticated;
    std::optional<AuthenticatedUser> user;
    std::optional<QString> bannerMessage;

    static AuthState signedOut(std::optional<QString> banner = std::nullopt)
    {
        return AuthState{AuthStatus::unauthenticated, std::nullopt, std::move(banner)};
    }
    // authenticated, or mustChangePassword when the user must change the password.
    static AuthState signedIn(const AuthenticatedUser &user)
    {
        return AuthState{user.mustChangePassword ? AuthStatus::mustChangePassword : AuthStatus::authenticated, user,
                         std::nullopt};
    }

    AuthState clearBanner() const { return AuthState{status, user, std::nullopt}; }

    friend bool operator==(const AuthState &, const AuthState &) = default;
};

namespace banners {
inline const char kSessionExpired[] = "Your session has expired. Please sign in again.";
inline const char kSessionReused[] =
    "Your session was used from an unexpected location and has been ended for your security. Please sign in again.";
inline const char kDeviceReset[] = "This device was reset by an administrator. Please sign in again.";
inline const char kPasswordChanged[] = "Your password has been changed. Please sign in again.";
} // namespace banners

} // namespace vardek::auth
