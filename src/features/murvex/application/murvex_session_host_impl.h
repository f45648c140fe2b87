#pragma once

// What the chat service client needs of the rest of the program (MurvexSessionHost), over the
// chat feature's keys, the keychain's cached user of the provider's session and the exchange of a
// chat session through the provider's service.

#include "core/network/murvex_session_host.h"

#include <memory>

namespace vardek {
class SecureStorage;
}
namespace vardek::auth {
class AuthRepository;
}

namespace vardek::murvex {

class MurvexSessionKeys;

class MurvexSessionHostImpl final : public MurvexSessionHost {
public:
    MurvexSessionHostImpl(std::shared_ptr<SecureStorage> storage, std::shared_ptr<auth::AuthRepository> repository);
    ~MurvexSessionHostImpl() override;

    QCoro::Task<std::optional<QString>> readMurvexAccessToken() override;
    QCoro::Task<std::optional<QString>> readMurvexRefreshToken() override;
    QCoro::Task<std::optional<QString>> readMurvexRole() override;
    QCoro::Task<std::optional<QString>> readMurvexExpiresAt() override;
    QCoro::Task<std::optional<QString>> readMurvexOrganizationId() override;
    QCoro::Task<std::optional<QString>> readMurvexUserId() override;
    QCoro::Task<> saveMurvexSession(MurvexSessionRecord session, std::optional<QDateTime> accessExpiresAt) override;
    QCoro::Task<> clearMurvexSession() override;
    // The "id" of the keychain's cached user.
    QCoro::Task<std::optional<QString>> signedInUserId() override;
    QCoro::Task<MurvexSessionRecord> exchange() override;

private:
    std::shared_ptr<SecureStorage> storage_;
    std::shared_ptr<auth::AuthRepository> repository_;
    std::shared_ptr<MurvexSessionKeys> keys_;
};

} // namespace vardek::murvex
