#pragma once

// Runs an action once a burst of triggers has settled: `delay` after the last trigger, but no
// later than `maxWait` after the first trigger that is still waiting, so that steady triggers
// (typing) still run it at least once per `maxWait`. Time comes from the Clock.
//
//   Debouncer save(clock, 200ms, 1s, [this] { write(); });
//   save.trigger();      // on every change
//   save.runNow();       // the waiting action at once (no-op when nothing waits)
//
// The action runs on the clock's thread; destroying the debouncer (or cancel) drops what waits.
// Triggers made while the action runs start a new burst.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>

namespace vardek {

class Clock;
class TimerHandle;

class Debouncer {
public:
    // A maxWait of zero (or below delay) waits for the quiet period alone.
    Debouncer(Clock &clock, std::chrono::milliseconds delay, std::chrono::milliseconds maxWait,
              std::function<void()> action);
    ~Debouncer();
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    void trigger();
    // Drops the waiting run.
    void cancel();
    // Runs the waiting action now; nothing when nothing waits.
    void runNow();
    bool isPending() const { return static_cast<bool>(timer_); }

    std::chrono::milliseconds delay() const { return delay_; }
    std::chrono::milliseconds maxWait() const { return maxWait_; }

private:
    void fire();

    Clock &clock_;
    std::chrono::milliseconds delay_;
    std::chrono::milliseconds maxWait_;
    std::function<void()> action_;
    // The first trigger of the waiting burst.
    std::optional<QDateTime> firstTrigger_;
    std::unique_ptr<TimerHandle> timer_;
};

} // namespace vardek
