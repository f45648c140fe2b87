#include "features/murvex/application/murvex_session_host_impl.h"

#include "core/storage/secure_storage.h"
#include "features/auth/application/auth_providers.h"
#include "features/murvex/data/murvex_session_keys.h"

namespace vardek::murvex {

MurvexSessionHostImpl::MurvexSessionHostImpl(std::shared_ptr<SecureStorage> storage,
                                             std::shared_ptr<auth::AuthRepository> repository)
    : storage_(std::move(storage)), repository_(std::move(repository)),
      keys_(std::make_shared<MurvexSessionKeys>(storage_))
{
}

MurvexSessionHostImpl::~MurvexSessionHostImpl() = default;

QCoro::Task<std::optional<QString>> MurvexSessionHostImpl::readMurvexAccessToken()
{
    return keys_->read(murvexAccessTokenKey);
}

QCoro::Task<std::optional<QString>> MurvexSessionHostImpl::readMurvexRefreshToken()
{
    return keys_->read(murvexRefreshTokenKey);
}

QCoro::Task<std::optional<QString>> MurvexSessionHostImpl::readMurvexRole()
{
    return keys_->read(murvexRoleKey);
}

QCoro::Task<std::optional<QString>> MurvexSessionHostImpl::readMurvexExpiresAt()
{
    return keys_->read(murvexAccessExpiresAtKey);
}

QCoro::Task<std::optional<QString>> MurvexSessionHostImpl::readMurvexOrganizationId()
{
    return keys_->read(murvexOrganizationIdKey);
}

QCoro::Task<std::optional<QString>> MurvexSessionHostImpl::readMurvexUserId()
{
    return keys_->read(murvexUserIdKey);
}

QCoro::Task<> MurvexSessionHostImpl::saveMurvexSession(MurvexSessionRecord session,
                                                 std::optional<QDateTime> accessExpiresAt)
{
    return keys_->save(std::move(session), std::move(accessExpiresAt));
}

QCoro::Task<> MurvexSessionHostImpl::clearMurvexSession()
{
    return keys_->clear();
}

QCoro::Task<std::optional<QString>> MurvexSessionHostImpl::signedInUserId()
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

QCoro::Task<MurvexSessionRecord> MurvexSessionHostImpl::exchange()
{
    auto repository = repository_;
    const auth::MurvexSession session = co_await repository->exchangeMurvexSession();
    co_return MurvexSessionRecord{session.accessToken, session.refreshToken, session.role, session.organizationId,
                                  session.userId};
}

} // namespace vardek::murvex
