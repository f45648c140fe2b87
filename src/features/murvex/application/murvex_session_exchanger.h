#pragma once

// The chat feature's own chat-session exchange: it follows the session owner's signed-in user and,
// for each new signed-in user (not while the password must be changed), exchanges a chat session
// through the provider's service and stores it with the expiry read from its access token. A user
// change while an exchange runs stores nothing.

#include "core/state/container.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class MurvexSessionHost;
}

namespace vardek::murvex {

// "The signed-in user changed": the current signed-in user id (none when signed out or while the
// password must be changed) and a listener for changes.
class ChatSignedInUser {
public:
    virtual ~ChatSignedInUser() = default;
    virtual std::optional<QString> current() const = 0;
    virtual void onChanged(std::function<void(std::optional<QString>)> listener) = 0;
};

// Over the session owner's state in the provider container.
class AuthControllerSignedInUser final : public ChatSignedInUser {
public:
    explicit AuthControllerSignedInUser(state::Container &container);
    ~AuthControllerSignedInUser() override;
    std::optional<QString> current() const override;
    void onChanged(std::function<void(std::optional<QString>)> listener) override;

private:
    state::Container &container_;
    std::unique_ptr<state::Subscription> subscription_;
};

class MurvexSessionExchanger {
public:
    explicit MurvexSessionExchanger(std::shared_ptr<MurvexSessionHost> session);
    ~MurvexSessionExchanger();

    void follow(state::Container &container);
    void follow(std::shared_ptr<ChatSignedInUser> user);
    int exchanges() const { return exchanges_; }

private:
    void userChanged(std::optional<QString> userId);
    QCoro::Task<> exchangeFor(QString userId, int generation);

    std::shared_ptr<MurvexSessionHost> session_;
    std::shared_ptr<ChatSignedInUser> user_;
    std::optional<QString> lastUser_;
    int generation_ = 0;
    int exchanges_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek::murvex
