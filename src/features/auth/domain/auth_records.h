#pragma once

// The answers of the "/auth" endpoints that carry records.

#include "features/auth/domain/authenticated_user.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vardek::auth {

// The "data" of a sign-in answer.
struct AuthResult {
    QString accessToken;
    QString refreshToken;
    AuthenticatedUser user;
    std::optional<QString> deviceProof;

    static AuthResult fromJson(const QJsonObject &json);
};

// A session of the course-chat service, obtained through the provider's service.
struct MurvexSession {
    QString accessToken;
    QString refreshToken; // empty when the answer had none
    QString role;
    std::optional<QString> organizationId;
    std::optional<QString> userId;

    static MurvexSession fromJson(const QJsonObject &json);
};

} // namespace vardek::auth
