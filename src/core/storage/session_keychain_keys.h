#pragma once

// Keychain keys that a feature owns but that belong to the signed-in session, such as the chat
// service's session. A feature declares them once, as a top-level constant beside its typed keys:
//
//     inline const SessionKeychainKeys murvexSessionKeychainKeys{
//         "murvexSession", {murvexAccessTokenKey.name, murvexRefreshTokenKey.name, ...}};
//
// SecureStorage::clearSession removes them after the session's own keys (tokens, cached user),
// and SecureStorage::clearFeatureSessionKeys removes only them. Declarations are taken in the
// order of their names, the keys of one declaration in the order given.

#include <QStringList>

#include <initializer_list>

namespace vardek {

class SessionKeychainKeys {
public:
    SessionKeychainKeys(const char *name, std::initializer_list<const char *> keys);
    ~SessionKeychainKeys();
    SessionKeychainKeys(const SessionKeychainKeys &) = delete;
    SessionKeychainKeys &operator=(const SessionKeychainKeys &) = delete;

    const char *name() const { return name_; }
    const QStringList &keys() const { return keys_; }

    // Every declared key, in the order in which the session's end removes them.
    static QStringList all();

private:
    const char *name_;
    QStringList keys_;
};

} // namespace vardek
