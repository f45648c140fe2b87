#pragma once

// A DisplayWakeLock for tests: counts the holds that are alive.

#include "platform/display_wake_lock.h"

#include <QStringList>

namespace vardek::test {

class FakeDisplayWakeLock final : public DisplayWakeLock {
public:
    std::unique_ptr<WakeLockHold> keepDisplayOn(const QString &reason) override
    {
        reasons_.append(reason);
        return std::make_unique<Hold>(active_);
    }

    // True while at least one hold is alive.
    bool isHeld() const { return *active_ > 0; }
    int activeHolds() const { return *active_; }
    // The reasons given, in order.
    const QStringList &reasons() const { return reasons_; }

private:
    class Hold final : public WakeLockHold {
    public:
        explicit Hold(std::shared_ptr<int> active) : active_(std::move(active)) { ++*active_; }
        ~Hold() override { --*active_; }

    private:
        std::shared_ptr<int> active_;
    };

    std::shared_ptr<int> active_ = std::make_shared<int>(0);
    QStringList reasons_;
};

} // namespace vardek::test
