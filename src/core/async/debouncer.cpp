#include "core/async/debouncer.h"

#include "core/async/clock.h"

#include <algorithm>

namespace vardek {

Debouncer::Debouncer(Clock &clock, std::chrono::milliseconds delay, std::chrono::milliseconds maxWait,
                     std::function<void()> action)
    : clock_(clock), delay_(delay), maxWait_(maxWait), action_(std::move(action))
{
}

Debouncer::~Debouncer() = default;

void Debouncer::trigger()
{
    const QDateTime now = clock_.nowUtc();
    if (!firstTrigger_) {
        firstTrigger_ = now;
    }
    std::chrono::milliseconds wait = delay_;
    if (maxWait_ >= delay_ && maxWait_.count() > 0) {
        const std::chrono::milliseconds waited{firstTrigger_->msecsTo(now)};
        wait = std::clamp(maxWait_ - waited, std::chrono::milliseconds{0}, delay_);
    }
    timer_.reset();
    timer_ = clock_.schedule(wait, [this] { fire(); });
}

void Debouncer::cancel()
{
    timer_.reset();
    firstTrigger_.reset();
}

void Debouncer::runNow()
{
    if (!timer_) {
        return;
    }
    fire();
}

void Debouncer::fire()
{
    // The timer that called us is released after this call returns (the clocks allow it), so a
    // trigger from inside the action schedules a fresh one.
    std::unique_ptr<TimerHandle> done = std::move(timer_);
    firstTrigger_.reset();
    if (action_) {
        action_();
    }
    (void)done;
}

} // namespace vardek
