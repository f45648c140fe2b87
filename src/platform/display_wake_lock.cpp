/*
 * Keeps the display awake by sending Inhibit to the screen saver service and undoing it with
 * UnInhibit when the returned hold is destroyed. The request is asynchronous, so the hold and the
 * reply handler share one Inhibition record, and whichever comes second, the release or the
 * cookie, sends the UnInhibit.
 */
#include "platform/display_wake_lock.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <optional>

namespace vardek {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

void uninhibit(const QDBusConnection &bus, uint cookie)
{
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    bus.send(call);
}

// One Inhibit, and the UnInhibit that undoes it: at release, or when the cookie arrives after
// the release.
struct Inhibition {
    // Keeps its own handle to the connection, so the release goes out on the one that made the
    // request, even if the wake lock object is already gone.
    QDBusConnection bus;
    std::optional<uint> cookie;
    bool released = false;

    explicit Inhibition(QDBusConnection connection) : bus(std::move(connection)) {}
};

class ScreenSaverHold final : public WakeLockHold {
public:
    explicit ScreenSaverHold(std::shared_ptr<Inhibition> inhibition) : inhibition_(std::move(inhibition)) {}

    ~ScreenSaverHold() override
    {
        // Set even when no cookie has come yet: the reply handler reads it to learn that nobody is
        // left to release the inhibition.
        inhibition_->released = true;
        if (inhibition_->cookie) {
            uninhibit(inhibition_->bus, *inhibition_->cookie);
        }
    }

private:
    std::shared_ptr<Inhibition> inhibition_;
};

class NoHold final : public WakeLockHold {
};

} // namespace

ScreenSaverWakeLock::ScreenSaverWakeLock(QDBusConnection bus) : bus_(std::move(bus))
{
}

std::unique_ptr<WakeLockHold> ScreenSaverWakeLock::keepDisplayOn(const QString &reason)
{
    if (!bus_) {
        bus_ = QDBusConnection::sessionBus();
    }
    if (!bus_->isConnected()) {
        return std::make_unique<NoHold>();
    }
    auto inhibition = std::make_shared<Inhibition>(*bus_);
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << reason;
    // The watcher has no parent and is not tied to the hold, so a reply is still handled after an
    // early release; it deletes itself once finished.
    auto *watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [inhibition](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            return;
        }
        // A video stopped within the round trip ends up here: the cookie is handed straight back,
        // otherwise the display would stay inhibited with no hold to end it.
        if (inhibition->released) {
            uninhibit(inhibition->bus, reply.value());
        } else {
            inhibition->cookie = reply.value();
        }
    });
    return std::make_unique<ScreenSaverHold>(std::move(inhibition));
}

} // namespace vardek
