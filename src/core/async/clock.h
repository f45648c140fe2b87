#pragma once

// Time for the application: the current UTC instant and timers. Everything that counts seconds
// takes a Clock, so that tests drive time with a manual clock instead of waiting.

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {

// Cancels its timer when destroyed.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
};

class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime nowUtc() const = 0;

    // Calls fn once after delay on the UI thread, unless the handle is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay,
                                                                std::function<void()> fn) = 0;

    // Completes after delay.
    QCoro::Task<> sleep(std::chrono::milliseconds delay);

    // The process-wide clock backed by the system time and QTimer.
    static Clock &system();
};

} // namespace vardek
