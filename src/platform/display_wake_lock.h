#pragma once

// Keeps the display on (while a video plays). Each caller holds the lock as long as it needs it;
// the display may sleep again once every hold is released.

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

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
    // The session bus, connected to by the first hold (not at start-up).
    ScreenSaverWakeLock() = default;
    explicit ScreenSaverWakeLock(QDBusConnection bus);

    std::unique_ptr<WakeLockHold> keepDisplayOn(const QString &reason) override;

private:
    std::optional<QDBusConnection> bus_;
};

} // namespace vardek
