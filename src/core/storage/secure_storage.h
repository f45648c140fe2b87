#pragma once

// The program's one store in the platform keychain: the sign-in session, the device identity and
// proofs, the chat-service session, chat hides and annotation sync times, and the typed keys that
// features declare for themselves (core/storage/keychain_key.h), such as the shell's rail state.
//
// Operations run one at a time in call order (one chain for every key). No keychain failure ever
// reaches a caller: a read that fails or takes longer than 5 s gives no value, a write is tried
// twice and then dropped silently, a failed delete is ignored.

#include "core/async/clock.h"
#include "core/async/serial_queue.h"
#include "core/storage/keychain_backend.h"
#include "core/storage/keychain_key.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace vardek {

// One low-level read: the text (none when the key is absent) and whether the read failed
// (an error or the time limit; the text is then none).
struct StoredRead {
    std::optional<QString> value;
    bool failed = false;

    friend bool operator==(const StoredRead &, const StoredRead &) = default;
};

// The stored cached user is not a JSON object. Its text is never part of the message.
class StoredUserDecodeError : public std::runtime_error {
public:
    StoredUserDecodeError() : std::runtime_error("the stored cached user is not a JSON object") {}
};

namespace keychain_keys {
inline constexpr char kAccessToken[] = "auth.access_token";
inline constexpr char kRefreshToken[] = "auth.refresh_token";
inline constexpr char kCachedUser[] = "auth.cached_user";
inline constexpr char kDeviceIdentifier[] = "device.identifier";
inline constexpr char kDeviceProof[] = "device.proof";
inline constexpr char kDeviceProofEmailPrefix[] = "device.proof.email.";
inline constexpr char kMurvexAccessToken[] = "murvex.access_token";
inline constexpr char kMurvexRefreshToken[] = "murvex.refresh_token";
inline constexpr char kMurvexRole[] = "murvex.role";
inline constexpr char kMurvexOrganizationId[] = "murvex.organization_id";
inline constexpr char kMurvexUserId[] = "murvex.user_id";
inline constexpr char kMurvexAccessExpiresAt[] = "murvex.access_expires_at";
inline constexpr char kChatHidesPrefix[] = "chat.hides.";
inline constexpr char kChatReactionsPrefix[] = "chat.reactions.";
inline constexpr char kAnnotationsLastSyncPrefix[] = "annotations.last_sync.";
} // namespace keychain_keys

class SecureStorage {
public:
    struct Options {
        // How long a read may take before it counts as failed.
        std::chrono::milliseconds readTimeout = std::chrono::seconds(5);
        // Writes and deletes that never answer must not hold the chain for good: after this
        // time the operation counts as done (a write is not tried again) and the chain moves on.
        std::chrono::milliseconds writeTimeout = std::chrono::seconds(10);
        Clock *clock = nullptr; // Clock::system() when null
        // Where the copy of the device identifier lives. Nothing: the application-data
        // location of QStandardPaths; an empty text: no such directory (keychain only).
        std::optional<QString> appSupportDirectory;
    };

    explicit SecureStorage(std::shared_ptr<KeychainBackend> backend);
    SecureStorage(std::shared_ptr<KeychainBackend> backend, Options options);
    ~SecureStorage();

    // --- session keys
    QCoro::Task<> saveTokens(QString accessToken, QString refreshToken);
    QCoro::Task<> clearTokens();
    QCoro::Task<std::optional<QString>> readAccessToken();
    QCoro::Task<std::optional<QString>> readRefreshToken();
    QCoro::Task<StoredRead> readAccessTokenResult();
    QCoro::Task<> saveCachedUser(QJsonObject user);
    QCoro::Task<StoredRead> readCachedUserResult();
    // Null when the read failed or the text is absent or empty; throws (a decoding error, not a
    // keychain error) when the text is not a JSON object.
    QCoro::Task<std::optional<QJsonObject>> readCachedUser();
    QCoro::Task<> clearCachedUser();
    // clearTokens, then clearCachedUser, then clearMurvexSession.
    QCoro::Task<> clearSession();

    // --- device keys
    QCoro::Task<std::optional<QString>> readDeviceProof(std::optional<QString> email = std::nullopt);
    QCoro::Task<> saveDeviceProof(QString proof, QString email);
    // The device identifier; creates and stores one when none exists. Never fails.
    // The keychain's value wins whenever it can be read; the file "device_identifier" in the
    // application-support directory restores a lost keychain entry; when the keychain cannot be
    // read its value is never overwritten.
    QCoro::Task<QString> readOrCreateDeviceIdentifier();

    // --- chat-service keys
    QCoro::Task<> saveMurvexSession(QString accessToken, QString refreshToken, QString role,
                                    std::optional<QString> organizationId, std::optional<QString> userId,
                                    std::optional<QDateTime> accessExpiresAt = std::nullopt);
    QCoro::Task<> clearMurvexSession();
    QCoro::Task<std::optional<QString>> readMurvexAccessToken();
    QCoro::Task<std::optional<QString>> readMurvexRefreshToken();
    QCoro::Task<std::optional<QString>> readMurvexRole();
    QCoro::Task<std::optional<QString>> readMurvexOrganizationId();
    QCoro::Task<std::optional<QString>> readMurvexUserId();
    QCoro::Task<std::optional<QString>> readMurvexExpiresAt();

    // --- other keys
    QCoro::Task<> saveChatHides(QString keyPart, QString json);
    QCoro::Task<std::optional<QString>> readChatHides(QString keyPart);
    QCoro::Task<std::optional<QString>> readChatReactions(QString keyPart);
    QCoro::Task<> saveAnnotationLastSync(QString keyPart, QDateTime time);

    // --- typed keys of the features, one turn of the chain each
    // Nothing when the read fails or the key is absent, or when the text does not decode.
    template <typename T>
    QCoro::Task<std::optional<T>> read(KeychainKey<T> key)
    {
        const QString name = key.text();
        const std::optional<QString> text = co_await readText(name);
        co_return text ? KeychainCodec<T>::decode(*text) : std::nullopt;
    }
    template <typename T>
    QCoro::Task<> write(KeychainKey<T> key, T value)
    {
        return writeText(key.text(), KeychainCodec<T>::encode(value));
    }
    template <typename T>
    QCoro::Task<> remove(KeychainKey<T> key)
    {
        return removeText(key.text());
    }
    template <typename T>
    QCoro::Task<std::optional<T>> read(KeychainKeyFamily<T> family, QString part)
    {
        const QString name = family.text(part);
        const std::optional<QString> text = co_await readText(name);
        co_return text ? KeychainCodec<T>::decode(*text) : std::nullopt;
    }
    template <typename T>
    QCoro::Task<> write(KeychainKeyFamily<T> family, QString part, T value)
    {
        return writeText(family.text(part), KeychainCodec<T>::encode(value));
    }

    // The text under a key exactly as stored: nothing when the read fails or the key is absent.
    QCoro::Task<std::optional<QString>> readText(QString key);
    // Tried twice, then dropped silently.
    QCoro::Task<> writeText(QString key, QString value);
    // A failure is ignored.
    QCoro::Task<> removeText(QString key);

    // ISO-8601 in UTC with a trailing "Z" and milliseconds (then microseconds when not zero).
    static QString formatUtc(const QDateTime &time);
    // "device.proof.email." followed by the trimmed, lower-case address.
    static QString deviceProofKeyForEmail(const QString &email);
    // A UUID in 8-4-4-4-12 text form, hexadecimal digits of any case, version not checked.
    static bool isWellFormedDeviceIdentifier(const QString &text);
    // The name of the file that mirrors the device identifier.
    static constexpr char kDeviceIdentifierFileName[] = "device_identifier";

private:
    struct Private;
    // Shared with the operations still queued, so that they finish safely after the store is gone.
    std::shared_ptr<Private> d;
};

} // namespace vardek
