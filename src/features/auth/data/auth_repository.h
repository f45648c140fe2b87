#pragma once

// The "/auth" endpoints of the provider's service, as the session owner uses them. Every
// operation throws ApiException on a failure of the service or the network, and JsonReadError when
// an answer lacks a required field.

#include "core/device/device_info.h"
#include "features/auth/domain/auth_records.h"
#include "features/auth/domain/authenticated_user.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace vardek::auth {

class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    // Sent without a bearer token, so a 401 (wrong credentials) is never answered with a refresh.
    virtual QCoro::Task<AuthResult> login(DeviceInfo device, QString email, QString password) = 0;
    virtual QCoro::Task<AuthenticatedUser> getCurrentUser() = 0;
    // Sent with the bearer token but never refreshed: a 401 ends it at once.
    virtual QCoro::Task<> logout(QString refreshToken) = 0;
    virtual QCoro::Task<> forgotPassword(QString email) = 0;
    virtual QCoro::Task<> resetPassword(QString newPassword, QString token) = 0;
    virtual QCoro::Task<> changePassword(QString currentPassword, QString newPassword) = 0;
    virtual QCoro::Task<MurvexSession> exchangeMurvexSession() = 0;
};

} // namespace vardek::auth
