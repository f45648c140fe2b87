#pragma once

// What the chat service client needs from the rest of the app to keep its own session: the six
// chat-session keys, the signed-in user of the provider's session (so that a refresh started for
// one user never stores a session for another), and the exchange of a new chat session through
// the provider's service. The course-chat feature implements it over the keychain store.

#include <QDateTime>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {

struct MurvexSessionRecord {
    QString accessToken;
    QString refreshToken; // empty when there is none
    QString role;
    std::optional<QString> organizationId;
    std::optional<QString> userId;
};

class MurvexSessionHost {
public:
    virtual ~MurvexSessionHost() = default;

    // Each gives the stored text, or none when absent or unreadable. They never throw.
    virtual QCoro::Task<std::optional<QString>> readMurvexAccessToken() = 0;
    virtual QCoro::Task<std::optional<QString>> readMurvexRefreshToken() = 0;
    virtual QCoro::Task<std::optional<QString>> readMurvexRole() = 0;
    // ISO-8601 in UTC.
    virtual QCoro::Task<std::optional<QString>> readMurvexExpiresAt() = 0;
    virtual QCoro::Task<std::optional<QString>> readMurvexOrganizationId() = 0;
    virtual QCoro::Task<std::optional<QString>> readMurvexUserId() = 0;
    // Writes the access token and role always, the others when non-empty, the expiry when given.
    // Never throws.
    virtual QCoro::Task<> saveMurvexSession(MurvexSessionRecord session, std::optional<QDateTime> accessExpiresAt) = 0;
    // Removes the six keys. Never throws.
    virtual QCoro::Task<> clearMurvexSession() = 0;

    // The id of the provider session's signed-in user, or none.
    virtual QCoro::Task<std::optional<QString>> signedInUserId() = 0;
    // A new chat session from the provider's service; throws on any failure.
    virtual QCoro::Task<MurvexSessionRecord> exchange() = 0;
};

} // namespace vardek
