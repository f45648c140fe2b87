#pragma once

// A clock for tests: time moves only when the test advances it, and due timers fire in order.

#include "core/async/clock.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace vardek::test {

class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));

    QDateTime nowUtc() const override { return now_; }
    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, std::function<void()> fn) override;

    // Moves time forward, firing every timer that falls due on the way, in order.
    void advance(std::chrono::milliseconds by);
    void setNow(QDateTime now) { now_ = std::move(now); }
    int pendingTimers() const { return static_cast<int>(timers_.size()); }

private:
    struct Entry {
        std::function<void()> fn;
    };
    QDateTime now_;
    std::uint64_t nextSequence_ = 0;
    // Ordered by due time, then by the order of scheduling.
    std::map<std::pair<qint64, std::uint64_t>, Entry> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek::test
