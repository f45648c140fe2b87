#pragma once

// The chat service's session in the keychain: six typed keys of the chat feature, stored through
// the one keychain store. They belong to the signed-in session: the store's clearSession removes
// them after the session's own keys (murvexSessionKeychainKeys below), and the chat feature's
// session exchange (application/murvex_session_exchanger.h) writes them.

#include "core/storage/keychain_key.h"
#include "core/storage/session_keychain_keys.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class SecureStorage;
struct MurvexSessionRecord;
} // namespace vardek

namespace vardek::murvex {

inline constexpr KeychainKey<QString> murvexAccessTokenKey{"murvex.access_token"};
inline constexpr KeychainKey<QString> murvexRefreshTokenKey{"murvex.refresh_token"};
inline constexpr KeychainKey<QString> murvexRoleKey{"murvex.role"};
inline constexpr KeychainKey<QString> murvexOrganizationIdKey{"murvex.organization_id"};
inline constexpr KeychainKey<QString> murvexUserIdKey{"murvex.user_id"};
// ISO-8601 in UTC.
inline constexpr KeychainKey<QString> murvexAccessExpiresAtKey{"murvex.access_expires_at"};

// Removed with the session, in this order.
inline const SessionKeychainKeys murvexSessionKeychainKeys{
    "murvexSession",
    {murvexAccessTokenKey.name, murvexRefreshTokenKey.name, murvexRoleKey.name, murvexOrganizationIdKey.name,
     murvexUserIdKey.name, murvexAccessExpiresAtKey.name}};

// Reads and writes the six keys. Reads give none when absent or unreadable; nothing throws.
class MurvexSessionKeys {
public:
    explicit MurvexSessionKeys(std::shared_ptr<SecureStorage> storage);

    QCoro::Task<std::optional<QString>> read(KeychainKey<QString> key);
    // Writes, as one turn of the keychain store and in this order: the access token; the refresh
    // token when not empty; the role; the expiry when given (in UTC); the organization id and the
    // chat user id when given and not empty. Keys not written keep their former value.
    QCoro::Task<> save(MurvexSessionRecord session, std::optional<QDateTime> accessExpiresAt);
    // Removes the six keys in the order of murvexSessionKeychainKeys, with no other operation of
    // the store between them.
    QCoro::Task<> clear();

private:
    std::shared_ptr<SecureStorage> storage_;
};

} // namespace vardek::murvex
