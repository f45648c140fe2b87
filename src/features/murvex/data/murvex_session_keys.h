#pragma once

// The chat feature's side of its session: the chat-session keys in the keychain, the provider
// session's signed-in user and the exchange through the provider's service. For now over the
// keychain store's chat functions and the sign-in repository; the session-scoped key mechanism
// replaces the store underneath without changing this interface.

#include "core/network/murvex_session_host.h"

#include <memory>

namespace vardek {
class SecureStorage;
}
namespace vardek::auth {
class AuthRepository;
}

namespace vardek::murvex {

class MurvexSessionKeys final : public MurvexSessionHost {
public:
    MurvexSessionKeys(std::shared_ptr<SecureStorage> storage, std::shared_ptr<auth::AuthRepository> repository);

    QCoro::Task<std::optional<QString>> readAccessToken() override;
    QCoro::Task<std::optional<QString>> readRefreshToken() override;
    QCoro::Task<std::optional<QString>> readRole() override;
    QCoro::Task<std::optional<QString>> readExpiresAt() override;
    QCoro::Task<std::optional<QString>> readOrganizationId() override;
    QCoro::Task<std::optional<QString>> readUserId() override;
    QCoro::Task<> saveSession(MurvexSessionRecord session, std::optional<QDateTime> accessExpiresAt) override;
    // The "id" of the keychain's cached user.
    QCoro::Task<std::optional<QString>> signedInUserId() override;
    QCoro::Task<MurvexSessionRecord> exchange() override;

private:
    std::shared_ptr<SecureStorage> storage_;
    std::shared_ptr<auth::AuthRepository> repository_;
};

} // namespace vardek::murvex
