#include "features/murvex/application/murvex_session_exchanger.h"

#include "core/network/api_client.h"
#include "core/network/murvex_client.h"
#include "core/network/network_providers.h"
#include "core/state/container.h"
#include "features/auth/application/auth_controller.h"

namespace vardek::murvex {

AuthControllerSignedInUser::AuthControllerSignedInUser(state::Container &container) : container_(container) {}

std::optional<QString> AuthControllerSignedInUser::current() const
{
    if (!container_.exists(auth::authControllerProvider)) {
        return std::nullopt;
    }
    const auto value = container_.read(auth::authControllerProvider);
    const auth::AuthState *s = value.valueOrNull();
    if (!s || s->status != auth::AuthStatus::authenticated || !s->user) {
        return std::nullopt;
    }
    return s->user->id;
}

int AuthControllerSignedInUser::sessionGeneration() const
{
    return container_.read(apiClientProvider)->sessionGeneration();
}

MurvexSessionExchanger::MurvexSessionExchanger(std::shared_ptr<MurvexSessionHost> session,
                                               std::shared_ptr<ChatSignedInUser> user)
    : session_(std::move(session)), user_(std::move(user))
{
}

MurvexSessionExchanger::~MurvexSessionExchanger()
{
    alive_.reset();
}

void MurvexSessionExchanger::sessionChanged()
{
    const int generation = ++generation_;
    const std::optional<QString> userId = user_->current();
    if (userId && !userId->isEmpty()) {
        scheduleMurvexExchange(Ticket{generation, user_->sessionGeneration(), userId});
    }
}

void MurvexSessionExchanger::sessionRestored()
{
    scheduleMurvexExchange(Ticket{++generation_, user_->sessionGeneration(), std::nullopt});
}

void MurvexSessionExchanger::scheduleMurvexExchange(Ticket ticket)
{
    ++exchanges_;
    std::weak_ptr<bool> alive = alive_;
    withMurvexLock([this, alive, ticket]() -> QCoro::Task<> {
        if (alive.expired()) {
            return []() -> QCoro::Task<> { co_return; }();
        }
        return exchange(ticket);
    });
}

void MurvexSessionExchanger::withMurvexLock(std::function<QCoro::Task<>()> action)
{
    murvexLock_.run(std::move(action));
}

bool MurvexSessionExchanger::murvexWriteStillCurrent(const Ticket &ticket, const QString &userId) const
{
    return ticket.generation == generation_ && ticket.sessionGeneration == user_->sessionGeneration() &&
           user_->current() == userId;
}

QCoro::Task<> MurvexSessionExchanger::exchange(Ticket ticket)
{
    std::weak_ptr<bool> alive = alive_;
    auto session = session_;
    if (ticket.generation != generation_) {
        co_return;
    }
    std::optional<QString> userId = ticket.userId;
    if (!userId) {
        userId = co_await session->signedInUserId();
        if (alive.expired() || !userId) {
            co_return;
        }
    }
    std::optional<MurvexSessionRecord> record;
    try {
        record = co_await session->exchange();
    } catch (...) {
    }
    if (alive.expired() || !murvexWriteStillCurrent(ticket, *userId)) {
        co_return;
    }
    if (record) {
        const auto expiry = MurvexClient::tokenExpiry(record->accessToken);
        co_await session->saveMurvexSession(std::move(*record), expiry);
    } else {
        // No half-stored chat session may remain.
        co_await session->clearMurvexSession();
    }
}

} // namespace vardek::murvex
