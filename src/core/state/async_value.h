#pragma once

// The value of an asynchronous provider: loading, data or error. A reload keeps the data the value
// held before (isLoading() with hasValue()), so a screen can go on showing the previous data. A
// reload after an error (a retry, a new query) starts afresh: the error is not kept beside the
// loading, so every screen shows that it loads instead of the error it is answering.

// <memory> first: Qt 6.4's moc cannot read <concepts> when it is the first standard header.
#include <memory>
#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vardek::state {

template <typename T>
class AsyncValue {
public:
    using ValueType = T;
    enum class Status { Loading, Data, Error };

    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }

    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.status_ = Status::Data;
        v.value_.emplace(std::move(value));
        return v;
    }

    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v.status_ = Status::Error;
        v.error_ = std::move(error);
        return v;
    }

    // A loading state for a reload: it keeps this value's data, unless this value is an error
    // (then it is a loading state like a first one: neither the error nor the data beside it).
    AsyncValue asReloading() const
    {
        if (isError()) {
            return loading();
        }
        AsyncValue v = *this;
        v.status_ = Status::Loading;
        v.error_ = nullptr;
        return v;
    }

    // An error that keeps the data of `previous`, for a failed reload.
    AsyncValue withPreviousValue(const AsyncValue &previous) const
    {
        AsyncValue v = *this;
        if (!v.value_ && previous.value_) {
            v.value_ = previous.value_;
        }
        return v;
    }

    Status status() const { return status_; }
    bool isLoading() const { return status_ == Status::Loading; }
    bool hasValue() const { return value_.has_value(); }
    bool hasError() const { return error_ != nullptr; }
    bool isData() const { return status_ == Status::Data; }
    bool isError() const { return status_ == Status::Error; }
    // Loading while it already holds a value (or, when made by hand, an error).
    bool isReloading() const { return isLoading() && (hasValue() || hasError()); }

    const T *valueOrNull() const { return value_ ? &*value_ : nullptr; }

    // The value; rethrows the error when there is one and no value, throws when still loading.
    const T &requireValue() const
    {
        if (value_) {
            return *value_;
        }
        if (error_) {
            std::rethrow_exception(error_);
        }
        throw std::logic_error("AsyncValue has no value yet");
    }

    std::exception_ptr error() const { return error_; }

    friend bool operator==(const AsyncValue &a, const AsyncValue &b)
        requires std::equality_comparable<T>
    {
        return a.status_ == b.status_ && a.value_ == b.value_ && a.error_ == b.error_;
    }

private:
    Status status_ = Status::Loading;
    std::optional<T> value_;
    std::exception_ptr error_;
};

} // namespace vardek::state
