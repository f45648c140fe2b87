#pragma once

// Waits for a task at most a given time. The task keeps running after a time-out; its late
// outcome is dropped.

#include "core/async/clock.h"
#include "core/async/shared_future.h"

#include <chrono>
#include <coroutine>
#include <memory>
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

// What withTimeout gives: awaited once, in the expression that made it. The limit's timer lives
// as long as it does.
template <typename T>
class [[nodiscard]] TimedResult {
public:
    TimedResult(SharedFuture<std::optional<T>> future, std::unique_ptr<TimerHandle> timer)
        : future_(std::move(future)), timer_(std::move(timer))
    {
    }

    bool await_ready() const noexcept { return future_.await_ready(); }
    void await_suspend(std::coroutine_handle<> awaiting) const { future_.await_suspend(awaiting); }
    std::optional<T> await_resume() const { return future_.await_resume(); }

private:
    SharedFuture<std::optional<T>> future_;
    std::unique_ptr<TimerHandle> timer_;
};

// The task's value, or nothing after the limit. An exception of the task reaches the caller.
template <typename T>
TimedResult<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, Clock &clock = Clock::system())
{
    SharedPromise<std::optional<T>> promise;
    auto timer = clock.schedule(limit, [promise]() mutable { promise.trySetValue(std::nullopt); });
    detail::settleInto(std::move(task), promise);
    return TimedResult<T>(promise.future(), std::move(timer));
}

} // namespace vardek
