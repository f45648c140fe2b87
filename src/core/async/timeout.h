#pragma once

// Waits for a task at most a given time. The task keeps running after a time-out; its late
// outcome is dropped.

#include "core/async/clock.h"
#include "core/async/shared_future.h"

#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {

namespace detail {
template <typename T>
QCoro::Task<> settleInto(QCoro::Task<T> task, SharedPromise<std::optional<T>> promise)
{
    try {
        promise.trySetValue(std::optional<T>(co_await task));
    } catch (...) {
        promise.trySetException(std::current_exception());
    }
}
} // namespace detail

// The task's value, or nothing after the limit. An exception of the task reaches the caller.
template <typename T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit,
                                          Clock &clock = Clock::system())
{
    SharedPromise<std::optional<T>> promise;
    auto timer = clock.schedule(limit, [promise]() mutable { promise.trySetValue(std::nullopt); });
    detail::settleInto(std::move(task), promise);
    co_return co_await promise.future();
}

} // namespace vardek
