/*
 * Keeps provider subscriptions in a child QObject of their owner, created on first use, so
 * destroying the owner closes them all.
 */
#include "core/state/bind.h"

namespace vardek::state {

SubscriptionHolder::SubscriptionHolder(QObject *owner) : QObject(owner) {}

SubscriptionHolder::~SubscriptionHolder() = default;

void SubscriptionHolder::add(Subscription subscription)
{
    subscriptions_.push_back(std::make_unique<Subscription>(std::move(subscription)));
}

void SubscriptionHolder::closeAll()
{
    subscriptions_.clear();
}

SubscriptionHolder &SubscriptionHolder::of(QObject *owner)
{
    // Direct children only, or a nested widget's holder could be taken for the owner's.
    auto *holder = owner->findChild<SubscriptionHolder *>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = new SubscriptionHolder(owner);
    }
    return *holder;
}

} // namespace vardek::state
