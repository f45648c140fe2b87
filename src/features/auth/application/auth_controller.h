#pragma once

// The session owner. Restores the session at start-up from the keychain and confirms it with the
// service, signs in and out, ends the session when the service no longer accepts the refresh
// token, reloads the user after a 403, takes over the user a token refresh brings, and changes the
// password. The router decides every location from its state. Features that keep a session of
// their own (the chat service's) follow it through the session reset (core/state/session_scope.h).

#include "core/async/serial_queue.h"
#include "core/network/api_client.h"
#include "core/state/providers.h"
#include "features/auth/domain/auth_state.h"

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class SecureStorage;
class DeviceInfoBuilder;
namespace murvex {
class CourseChatPushRegistrar;
}
} // namespace vardek

namespace vardek::auth {

class AuthRepository;

class AuthController final : public state::AsyncNotifier<AuthState> {
public:
    AuthController();
    ~AuthController() override;

    // The restored session (never fails).
    QCoro::Task<AuthState> build() override;

    // Completes when signed in; throws the service's ApiException unchanged.
    QCoro::Task<> login(QString email, QString password);
    QCoro::Task<> logout();
    // Completes when the password is changed and the session ended; throws ApiException.
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<> forgotPassword(QString email);
    QCoro::Task<> resetPassword(QString newPassword, QString token);
    void clearBanner();
    // Replaces the session user's device limit (the administrators' user page, own account).
    QCoro::Task<> updateSessionMaxDevices(int maxDevices);

    // The banner shown after a session ended for this reason.
    static QString bannerForReason(ErrorCode reason);

private:
    QCoro::Task<AuthState> restore();
    QCoro::Task<AuthState> hydrateUser(AuthenticatedUser cached);
    QCoro::Task<> clearSession();
    QCoro::Task<> dropSession(ErrorCode reason, int generation);
    QCoro::Task<> reloadUserAfterForbidden();
    QCoro::Task<> replaceSessionUser(AuthenticatedUser user);
    void handleSessionExpired(ErrorCode reason);
    void handleRefreshedUser(const QJsonObject &user);
    void handleForbidden();
    // Sets a settled state and resets the session-scoped providers.
    void endWith(AuthState state);
    const AuthState *currentState() const;

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<SecureStorage> storage_;
    std::shared_ptr<AuthRepository> repository_;
    std::shared_ptr<DeviceInfoBuilder> deviceInfoBuilder_;
    std::shared_ptr<murvex::CourseChatPushRegistrar> pushRegistrar_;

    SerialQueue sessionEndChain_;
    bool reloadingUser_ = false;
    bool signingOut_ = false;
};

inline const state::AsyncNotifierProvider<AuthController> authControllerProvider{{.name = "authControllerProvider"}};

} // namespace vardek::auth
