#pragma once

// Subscriptions whose lifetime is a QObject's: a screen binds to a provider and hears of every
// value until the screen is destroyed.
//
//   state::bind(this, container, courseDetailProvider(id), [this](const AsyncValue<Course> &v) { show(v); });

#include "core/state/providers.h"
#include "core/state/subscription_holder.h"

#include <utility>

namespace vardek::state {

// Calls onValue with the current value now and with each new value until owner is destroyed.
template <ProviderHandle P, typename F>
void bind(QObject *owner, Container &container, const P &provider, F onValue)
{
    SubscriptionHolder::of(owner).add(container.listen(
        provider,
        [onValue = std::move(onValue)](const typename P::Value *, const typename P::Value &next) { onValue(next); },
        true));
}

// Like bind, with the previous value too (nullptr the first time) and without an immediate call
// unless asked.
template <ProviderHandle P, typename F>
void listenWhileAlive(QObject *owner, Container &container, const P &provider, F onChange,
                      bool fireImmediately = false)
{
    SubscriptionHolder::of(owner).add(container.listen(provider, std::move(onChange), fireImmediately));
}

} // namespace vardek::state
