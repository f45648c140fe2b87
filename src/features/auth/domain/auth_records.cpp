/*
 * Builds the sign-in and course-chat records from JSON objects, throwing at the first field that
 * does not fit, so a caller gets a full record or none.
 */
#include "features/auth/domain/auth_records.h"

#include "core/network/json_read.h"

namespace vardek::auth {

AuthResult AuthResult::fromJson(const QJsonObject &json)
{
    // Required to be an integer, though the client has no use for its value.
    json::requireInt64(json, u"accessTokenExpiresInSeconds");
    // Braced initialisers run in the order written, so if both tokens are missing, accessToken is
    // the one reported.
    return AuthResult{
        .accessToken = json::requireString(json, u"accessToken"),
        .refreshToken = json::requireString(json, u"refreshToken"),
        .user = json::readObject(json, u"user", AuthenticatedUser::fromJson),
        .deviceProof = json::optionalString(json, u"deviceProof"),
    };
}

MurvexSession MurvexSession::fromJson(const QJsonObject &json)
{
    // Text or null; its value is not kept.
    const QJsonValue expiresAt = json.value(QStringLiteral("expiresAt"));
    // An absent key arrives as undefined and passes, like null; a number such as 5 throws,
    // although the field is otherwise unused.
    if (!expiresAt.isUndefined() && !expiresAt.isNull() && !expiresAt.isString()) {
        throw JsonReadError(QStringLiteral("expiresAt"),
                            QStringLiteral("expected text, found %1").arg(json::describe(expiresAt)));
    }
    return MurvexSession{
        .accessToken = json::requireString(json, u"accessToken"),
        .refreshToken = json::optionalString(json, u"refreshToken").value_or(QString()),
        .role = json::requireString(json, u"role"),
        .organizationId = json::optionalString(json, u"organizationId"),
        .userId = json::optionalString(json, u"userId"),
    };
}

} // namespace vardek::auth
