#include "features/murvex/data/murvex_session_keys.h"

#include "core/storage/secure_storage.h"
#include "features/auth/data/auth_repository.h"

namespace vardek::murvex {

MurvexSessionKeys::MurvexSessionKeys(std::shared_ptr<SecureStorage> storage,
                                     std::shared_ptr<auth::AuthRepository> repository)
    : storage_(std::move(storage)), repository_(std::move(repository))
{
}

QCoro::Task<std::optional<QString>> MurvexSessionKeys::readAccessToken()
{
    return storage_->readMurvexAccessToken();
}

QCoro::Task<std::optional<QString>> MurvexSessionKeys::readRefreshToken()
{
    return storage_->readMurvexRefreshToken();
}

QCoro::Task<std::optional<QString>> MurvexSessionKeys::readRole()
{
    return storage_->readMurvexRole();
}

QCoro::Task<std::optional<QString>> MurvexSessionKeys::readExpiresAt()
{
    return storage_->readMurvexExpiresAt();
}

QCoro::Task<std::optional<QString>> MurvexSessionKeys::readOrganizationId()
{
    return storage_->readMurvexOrganizationId();
}

QCoro::Task<std::optional<QString>> MurvexSessionKeys::readUserId()
{
    return storage_->readMurvexUserId();
}

QCoro::Task<> MurvexSessionKeys::saveSession(MurvexSessionRecord session, std::optional<QDateTime> accessExpiresAt)
{
    return storage_->saveMurvexSession(session.accessToken, session.refreshToken, session.role, session.organizationId,
                                       session.userId, accessExpiresAt);
}

QCoro::Task<std::optional<QString>> MurvexSessionKeys::signedInUserId()
{
    auto storage = storage_;
    std::optional<QJsonObject> user;
    try {
        user = co_await storage->readCachedUser();
    } catch (...) {
    }
    if (!user) {
        co_return std::nullopt;
    }
    const QJsonValue id = user->value(u"id");
    if (!id.isString() || id.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return id.toString();
}

QCoro::Task<MurvexSessionRecord> MurvexSessionKeys::exchange()
{
    auto repository = repository_;
    const auth::MurvexSession session = co_await repository->exchangeMurvexSession();
    co_return MurvexSessionRecord{session.accessToken, session.refreshToken, session.role, session.organizationId,
                                  session.userId};
}

} // namespace vardek::murvex
