#include "features/murvex/application/murvex_session_exchanger.h"

#include "core/network/murvex_client.h"
#include "features/auth/application/auth_controller.h"

#include <QTimer>

namespace vardek::murvex {

namespace {
std::optional<QString> signedInUserOf(const state::AsyncValue<auth::AuthState> &value)
{
    const auth::AuthState *s = value.valueOrNull();
    if (!s || s->status != auth::AuthStatus::authenticated || !s->user) {
        return std::nullopt;
    }
    return s->user->id;
}
} // namespace

AuthControllerSignedInUser::AuthControllerSignedInUser(state::Container &container) : container_(container) {}

AuthControllerSignedInUser::~AuthControllerSignedInUser() = default;

std::optional<QString> AuthControllerSignedInUser::current() const
{
    if (!container_.exists(auth::authControllerProvider)) {
        return std::nullopt;
    }
    return signedInUserOf(container_.read(auth::authControllerProvider));
}

void AuthControllerSignedInUser::onChanged(std::function<void(std::optional<QString>)> listener)
{
    subscription_ = std::make_unique<state::Subscription>(container_.listen(
        auth::authControllerProvider,
        [listener](const auto *, const state::AsyncValue<auth::AuthState> &value) { listener(signedInUserOf(value)); },
        true));
}

MurvexSessionExchanger::MurvexSessionExchanger(std::shared_ptr<MurvexSessionHost> session)
    : session_(std::move(session))
{
}

MurvexSessionExchanger::~MurvexSessionExchanger()
{
    alive_.reset();
}

void MurvexSessionExchanger::follow(state::Container &container)
{
    auto user = std::make_shared<AuthControllerSignedInUser>(container);
    // After the provider that made this exchanger has finished its build.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, [this, alive, user] {
        if (!alive.expired()) {
            follow(user);
        }
    });
}

void MurvexSessionExchanger::follow(std::shared_ptr<ChatSignedInUser> user)
{
    user_ = std::move(user);
    user_->onChanged([this](std::optional<QString> userId) { userChanged(std::move(userId)); });
}

void MurvexSessionExchanger::userChanged(std::optional<QString> userId)
{
    if (userId == lastUser_) {
        return;
    }
    lastUser_ = userId;
    const int generation = ++generation_;
    if (userId && !userId->isEmpty()) {
        exchangeFor(*userId, generation);
    }
}

QCoro::Task<> MurvexSessionExchanger::exchangeFor(QString userId, int generation)
{
    std::weak_ptr<bool> alive = alive_;
    auto session = session_;
    ++exchanges_;
    std::optional<MurvexSessionRecord> record;
    try {
        record = co_await session->exchange();
    } catch (...) {
    }
    if (alive.expired() || generation != generation_ || !record) {
        co_return;
    }
    if (!user_ || user_->current() != userId) {
        co_return;
    }
    const auto expiry = MurvexClient::tokenExpiry(record->accessToken);
    co_await session->saveSession(std::move(*record), expiry);
}

} // namespace vardek::murvex
