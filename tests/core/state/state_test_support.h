#pragma once

// Helpers for the provider tests: asynchronous work that finishes when the test says so, and
// explicit turns of the event loop.

#include "core/async/shared_future.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace vardek::test {

// Hands out one future per asynchronous build; the test completes them by index, in any order.
template <typename T>
class Gates {
public:
    SharedFuture<T> next()
    {
        promises_.emplace_back();
        return promises_.back().future();
    }
    int opened() const { return static_cast<int>(promises_.size()); }
    void succeed(int index, T value) { promises_.at(index).trySetValue(std::move(value)); }
    void fail(int index, const char *message)
    {
        promises_.at(index).trySetException(std::make_exception_ptr(std::runtime_error(message)));
    }

private:
    std::vector<SharedPromise<T>> promises_;
};

// Lets the event loop run what has been posted to it (releases, deferred deletions).
inline void turnEventLoop()
{
    QCoreApplication::processEvents();
}

// "previous->next" for listener logs; "none" when there is no previous value.
template <typename T, typename Show>
QString change(const T *previous, const T &next, Show show)
{
    return (previous ? show(*previous) : QStringLiteral("none")) + QStringLiteral("->") + show(next);
}

inline QString change(const int *previous, const int &next)
{
    return change(previous, next, [](int v) { return QString::number(v); });
}

} // namespace vardek::test
