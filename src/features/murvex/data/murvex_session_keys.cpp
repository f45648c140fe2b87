/*
 * Session fields go to the keychain store as one batch of key and text pairs, and are removed from
 * it one key at a time. The store does the work and the ordering; read and save are plain
 * functions that hand on its task, while clear is a coroutine that waits for several.
 */
#include "features/murvex/data/murvex_session_keys.h"

#include "core/network/murvex_session_host.h"
#include "core/storage/secure_storage.h"

#include <utility>
#include <vector>

namespace vardek::murvex {

MurvexSessionKeys::MurvexSessionKeys(std::shared_ptr<SecureStorage> storage) : storage_(std::move(storage)) {}

QCoro::Task<std::optional<QString>> MurvexSessionKeys::read(KeychainKey<QString> key)
{
    return storage_->read(key);
}

QCoro::Task<> MurvexSessionKeys::save(MurvexSessionRecord session, std::optional<QDateTime> accessExpiresAt)
{
    // The list order is the write order, so a new entry belongs where it should be written.
    QList<std::pair<QString, QString>> entries;
    entries.append({murvexAccessTokenKey.text(), session.accessToken});
    if (!session.refreshToken.isEmpty()) {
        entries.append({murvexRefreshTokenKey.text(), session.refreshToken});
    }
    entries.append({murvexRoleKey.text(), session.role});
    if (accessExpiresAt) {
        entries.append({murvexAccessExpiresAtKey.text(), SecureStorage::formatUtc(*accessExpiresAt)});
    }
    if (session.organizationId && !session.organizationId->isEmpty()) {
        entries.append({murvexOrganizationIdKey.text(), *session.organizationId});
    }
    if (session.userId && !session.userId->isEmpty()) {
        entries.append({murvexUserIdKey.text(), *session.userId});
    }
    return storage_->writeTexts(std::move(entries));
}

QCoro::Task<> MurvexSessionKeys::clear()
{
    // Every removal is queued before the first is awaited, so no other operation of the store
    // runs between them.
    std::vector<QCoro::Task<>> removals;
    for (const QString &key : murvexSessionKeychainKeys.keys()) {
        removals.push_back(storage_->removeText(key));
    }
    // Awaiting each task makes clear end only after the last removal has, so a caller that awaits
    // it can go on to save a new session.
    for (auto &removal : removals) {
        co_await removal;
    }
}

} // namespace vardek::murvex
