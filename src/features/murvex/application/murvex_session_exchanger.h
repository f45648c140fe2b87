#pragma once

// The chat feature's own chat-session exchange. After every change of user the session reset runs
// the hook renewMurvexSessionOnSessionChange (course_chat_providers.h), which calls
// sessionChanged(): whatever exchange runs is dropped and, for a signed-in user who may work (not
// one who must change the password), a chat session is exchanged through the provider's service
// and stored. After a restored session that the service confirmed at start-up the same hook's
// restore step calls sessionRestored(). The session owner itself knows nothing of the chat.
//
// An exchange stores only while it is still current: no later change of user, the same provider
// session (its generation), and the same signed-in user. When it fails while still current the six
// chat-session keys are removed, so that no half-stored chat session remains. Exchanges run one at
// a time in call order.

#include "core/async/serial_queue.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class MurvexSessionHost;
}
namespace vardek::state {
class Container;
}

namespace vardek::murvex {

// The signed-in user as the chat's session follows it.
class ChatSignedInUser {
public:
    virtual ~ChatSignedInUser() = default;
    // The id of the signed-in user who may work (status authenticated); none when signed out,
    // while the password must be changed, and while the session is still being restored.
    virtual std::optional<QString> current() const = 0;
    // The provider session's generation, raised at every sign-in, sign-out and clearing of the
    // session.
    virtual int sessionGeneration() const = 0;
};

// Over the session owner's state and the ApiClient in the provider container.
class AuthControllerSignedInUser final : public ChatSignedInUser {
public:
    explicit AuthControllerSignedInUser(state::Container &container);
    std::optional<QString> current() const override;
    int sessionGeneration() const override;

private:
    state::Container &container_;
};

class MurvexSessionExchanger {
public:
    MurvexSessionExchanger(std::shared_ptr<MurvexSessionHost> session, std::shared_ptr<ChatSignedInUser> user);
    ~MurvexSessionExchanger();

    // A change of user: drops any running exchange, then exchanges for the signed-in user if
    // there is one who may work.
    void sessionChanged();
    // A restored session that the service confirmed: exchanges for the keychain's signed-in user.
    void sessionRestored();
    // How many exchanges were started.
    int exchanges() const { return exchanges_; }
    // Completes when every exchange started so far has finished.
    QCoro::Task<> settled() { return murvexLock_.drain(); }

private:
    struct Ticket {
        int generation = 0;
        int sessionGeneration = 0;
        std::optional<QString> userId; // none: the keychain's signed-in user
    };
    void scheduleMurvexExchange(Ticket ticket);
    // The chat-session lock: runs the exchanges one at a time, in call order.
    void withMurvexLock(std::function<QCoro::Task<>()> action);
    QCoro::Task<> exchange(Ticket ticket);
    bool murvexWriteStillCurrent(const Ticket &ticket, const QString &userId) const;

    std::shared_ptr<MurvexSessionHost> session_;
    std::shared_ptr<ChatSignedInUser> user_;
    SerialQueue murvexLock_;
    int generation_ = 0;
    int exchanges_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek::murvex
