/*
 * Declares the AuthRepository that works over HTTP through a shared ApiClient, its only state.
 */
#pragma once

#include "features/auth/data/auth_repository.h"

#include <memory>

namespace vardek {
// Declared only, so that includers do not depend on the client's header.
class ApiClient;
}

namespace vardek::auth {

class AuthRepositoryImpl final : public AuthRepository {
public:
    // Must not be null: the operations use the pointer without checking it.
    explicit AuthRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<AuthResult> login(DeviceInfo device, QString email, QString password) override;
    QCoro::Task<AuthenticatedUser> getCurrentUser() override;
    QCoro::Task<> logout(QString refreshToken) override;
    QCoro::Task<> forgotPassword(QString email) override;
    QCoro::Task<> resetPassword(QString newPassword, QString token) override;
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword) override;
    QCoro::Task<MurvexSession> exchangeMurvexSession() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::auth
