/*
 * Starts one clock timer that sets the flag before signalling, so slots see isReleased() true.
 */
#include "app/splash_hold.h"

namespace vardek::app {

SplashHold::SplashHold(Clock &clock, QObject *parent) : QObject(parent)
{
    timer_ = clock.schedule(kHold, [this] {
        released_ = true;
        Q_EMIT released();
    });
}

} // namespace vardek::app
