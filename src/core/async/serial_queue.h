#pragma once

// Runs asynchronous operations one at a time, in call order. An operation starts when every
// operation queued before it has finished, successfully or not; its own result or exception goes
// to its caller and never stops the queue. (The keychain store, the chat-session lock and the
// session-end chain are such queues.)

#include "core/async/shared_future.h"

#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace vardek {

namespace detail {
template <typename>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};
} // namespace detail

class SerialQueue {
public:
    // fn: a callable returning QCoro::Task<T>; called when the operation's turn comes. Pass a
    // plain lambda that calls a coroutine function taking its values by value, never a capturing
    // lambda that is itself a coroutine (its captures would not outlive its first suspension).
    template <typename Fn>
    auto run(Fn fn) -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Fn &>>::type>
    {
        SharedFuture<void> previous = tail_;
        SharedPromise<void> finished;
        tail_ = finished.future();
        return runAfter(std::move(previous), std::move(finished), std::move(fn));
    }

    // Completes when everything queued so far has finished.
    QCoro::Task<> drain()
    {
        return run([]() -> QCoro::Task<> { co_return; });
    }

    bool isIdle() const { return tail_.isReady(); }

private:
    // The next operation starts from the event loop, never inside the one that just ended:
    // a long queue of operations that finish at once does not nest on the stack.
    static void release(SharedPromise<void> finished)
    {
        QTimer::singleShot(0, [finished]() mutable { finished.trySetValue(); });
    }

    template <typename Fn>
    static auto runAfter(SharedFuture<void> previous, SharedPromise<void> finished, Fn fn)
        -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Fn &>>::type>
    {
        using T = typename detail::TaskValue<std::invoke_result_t<Fn &>>::type;
        co_await previous;
        std::exception_ptr error;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await fn();
            } catch (...) {
                error = std::current_exception();
            }
            release(finished);
            if (error) {
                std::rethrow_exception(error);
            }
        } else {
            std::optional<T> result;
            try {
                result.emplace(co_await fn());
            } catch (...) {
                error = std::current_exception();
            }
            release(finished);
            if (error) {
                std::rethrow_exception(error);
            }
            co_return std::move(*result);
        }
    }

    SharedFuture<void> tail_ = readyFuture<void>();
};

} // namespace vardek
