/*
 * Holds timers in a map sorted by due time, then sequence number. Dropping a handle cancels its
 * timer, and advance sets the time to each due moment before running its callback.
 */
#include "support/manual_clock.h"

namespace vardek::test {

namespace {
class ManualTimerHandle final : public TimerHandle {
public:
    explicit ManualTimerHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~ManualTimerHandle() override { cancel_(); }

private:
    std::function<void()> cancel_;
};
} // namespace

ManualClock::ManualClock(QDateTime start) : now_(std::move(start)) {}

std::unique_ptr<TimerHandle> ManualClock::schedule(std::chrono::milliseconds delay, std::function<void()> fn)
{
    const auto key = std::make_pair(now_.toMSecsSinceEpoch() + delay.count(), nextSequence_++);
    timers_.emplace(key, Entry{std::move(fn)});
    std::weak_ptr<bool> alive = alive_;
    return std::make_unique<ManualTimerHandle>([this, key, alive] {
        // A handle may outlive the clock; the expired flag then keeps it from touching timers_.
        if (auto flag = alive.lock()) {
            timers_.erase(key);
        }
    });
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const qint64 target = now_.toMSecsSinceEpoch() + by.count();
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        // Extracted before it runs, so the callback may schedule or cancel; a new timer due by the
        // target fires in this same call.
        auto node = timers_.extract(timers_.begin());
        now_ = QDateTime::fromMSecsSinceEpoch(node.key().first, Qt::UTC);
        node.mapped().fn();
    }
    now_ = QDateTime::fromMSecsSinceEpoch(target, Qt::UTC);
}

} // namespace vardek::test
