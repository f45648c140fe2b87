#pragma once

// A result that many coroutines can await at once. QCoro::Task can be awaited only once, so
// single-flight work (a token refresh, a merged GET, an operation chain) hands out a
// SharedFuture instead: every awaiter receives the same value or the same exception.

#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vardek {

namespace detail {

template <typename T>
using StoredValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct SharedState {
    std::optional<StoredValue<T>> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    bool done() const { return value.has_value() || error; }

    void resumeWaiters()
    {
        auto pending = std::move(waiters);
        waiters.clear();
        for (auto handle : pending) {
            handle.resume();
        }
    }
};

} // namespace detail

template <typename T>
class SharedPromise;

// Awaitable any number of times; copies share one state.
template <typename T>
class SharedFuture {
public:
    SharedFuture() = default;

    bool isValid() const { return static_cast<bool>(state_); }
    bool isReady() const { return state_ && state_->done(); }
    bool hasError() const { return state_ && state_->error; }

    bool await_ready() const noexcept { return state_->done(); }
    void await_suspend(std::coroutine_handle<> awaiting) const { state_->waiters.push_back(awaiting); }
    auto await_resume() const
    {
        if (state_->error) {
            std::rethrow_exception(state_->error);
        }
        if constexpr (std::is_void_v<T>) {
            return;
        } else {
            return T(*state_->value);
        }
    }

    // The value of a ready future without an error.
    const detail::StoredValue<T> &value() const { return *state_->value; }

    friend bool operator==(const SharedFuture &a, const SharedFuture &b) { return a.state_ == b.state_; }

private:
    friend class SharedPromise<T>;
    explicit SharedFuture(std::shared_ptr<detail::SharedState<T>> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::SharedState<T>> state_;
};

// The writing side. The first completion wins; later ones are ignored (trySet…) so that a
// time-out and a late answer can race safely.
template <typename T>
class SharedPromise {
public:
    SharedPromise() : state_(std::make_shared<detail::SharedState<T>>()) {}

    SharedFuture<T> future() const { return SharedFuture<T>(state_); }
    bool isDone() const { return state_->done(); }

    template <typename... Args>
    bool trySetValue(Args &&...args)
    {
        if (state_->done()) {
            return false;
        }
        if constexpr (std::is_void_v<T>) {
            static_assert(sizeof...(Args) == 0);
            state_->value.emplace();
        } else {
            state_->value.emplace(std::forward<Args>(args)...);
        }
        auto keep = state_;
        keep->resumeWaiters();
        return true;
    }

    bool trySetException(std::exception_ptr error)
    {
        if (state_->done()) {
            return false;
        }
        state_->error = std::move(error);
        auto keep = state_;
        keep->resumeWaiters();
        return true;
    }

private:
    std::shared_ptr<detail::SharedState<T>> state_;
};

// A future that is already complete.
template <typename T, typename... Args>
SharedFuture<T> readyFuture(Args &&...args)
{
    SharedPromise<T> promise;
    promise.trySetValue(std::forward<Args>(args)...);
    return promise.future();
}

namespace detail {

template <typename T>
QCoro::Task<> forwardInto(QCoro::Task<T> task, SharedPromise<T> promise)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            promise.trySetValue();
        } else {
            promise.trySetValue(co_await task);
        }
    } catch (...) {
        promise.trySetException(std::current_exception());
    }
}

} // namespace detail

// Runs the task (it has already started: tasks are eager) and shares its outcome.
template <typename T>
SharedFuture<T> share(QCoro::Task<T> task)
{
    SharedPromise<T> promise;
    detail::forwardInto(std::move(task), promise);
    return promise.future();
}

} // namespace vardek
