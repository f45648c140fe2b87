#pragma once

// The value of an asynchronous provider once it has settled: at once when it already holds data
// or an error, otherwise when its first build lands. For work that needs the provider's answer
// and must not act on "not known yet" (the signed-in user before the session is restored).
//
//   const auto session = co_await state::settledValue(container, authControllerProvider);
//
// The provider handle is used only before the first wait, so a family member made for the call
// may be a temporary.

#include "core/async/shared_future.h"
#include "core/state/container.h"

#include <qcoro/qcorotask.h>

namespace vardek::state {

template <ProviderHandle P>
QCoro::Task<typename P::Value> settledValue(Container &container, const P &provider)
{
    using V = typename P::Value;
    const V current = container.read(provider);
    if (current.hasValue() || current.hasError()) {
        co_return current;
    }
    SharedPromise<V> promise;
    Subscription subscription = container.listen(provider, [promise](const V *, const V &next) mutable {
        if (next.hasValue() || next.hasError()) {
            promise.trySetValue(next);
        }
    });
    const SharedFuture<V> settled = promise.future();
    V value = co_await settled;
    subscription.close();
    co_return value;
}

} // namespace vardek::state
