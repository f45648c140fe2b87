#pragma once

// Keeps the display on (while a video plays). Each caller holds the lock as long as it needs it;
// the display may sleep again once every hold is released.

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace vardek {

class WakeLockHold {
public:
    virtual ~WakeLockHold() = default;
};

class DisplayWakeLock {
public:
    virtual ~DisplayWakeLock() = default;

    // The display stays on until the hold is destroyed. reason is shown by desktops that list
    // what keeps them awake.
    [[nodiscard]] virtual std::unique_ptr<WakeLockHold> keepDisplayOn(const QString &reason) = 0;
};

// The desktop's screen saver service (org.freedesktop.ScreenSaver Inhibit / UnInhibit) on the
// session bus. Without a bus or that service, holding does nothing. Failures are silent: a
// display that sleeps is no reason to interrupt a video.
class ScreenSaverWakeLock final : public DisplayWakeLock {
public:
    explicit ScreenSaverWakeLock(QDBusConnection bus = QDBusConnection::sessionBus());

    std::unique_ptr<WakeLockHold> keepDisplayOn(const QString &reason) override;

private:
    QDBusConnection bus_;
};

} // namespace vardek
