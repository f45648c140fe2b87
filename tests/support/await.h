#pragma once

// Waits, in a test, for a coroutine to finish. Unlike QCoro::waitFor it lets the task's exception
// reach the test and gives up after a limit instead of hanging the test run.

#include "core/async/shared_future.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>

#include <chrono>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace vardek::test {

class AwaitTimeout : public std::runtime_error {
public:
    AwaitTimeout() : std::runtime_error("task did not finish in time") {}
};

// Processes events until the future is ready (or the limit passes, which throws AwaitTimeout).
template <typename T>
auto awaitFuture(const SharedFuture<T> &future, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    QDeadlineTimer deadline(limit);
    while (!future.isReady()) {
        if (deadline.hasExpired()) {
            throw AwaitTimeout();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    if constexpr (std::is_void_v<T>) {
        SharedFuture<T> copy = future;
        // Rethrows the task's error.
        copy.await_resume();
    } else {
        return future.await_resume();
    }
}

template <typename T>
auto await(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    return awaitFuture(share(std::move(task)), limit);
}

// Processes events for the given time (for things that must NOT happen within it).
inline void processEventsFor(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace vardek::test
