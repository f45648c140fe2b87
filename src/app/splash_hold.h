#pragma once

// Keeps a signed-out user on the splash page for 600 ms after the router was created (the root
// view's first build), so that the splash is seen at least that long.

#include "core/async/clock.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace vardek::app {

class SplashHold : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHold{600};

    explicit SplashHold(Clock &clock, QObject *parent = nullptr);
    bool isReleased() const { return released_; }

Q_SIGNALS:
    void released();

private:
    bool released_ = false;
    std::unique_ptr<TimerHandle> timer_;
};

} // namespace vardek::app
