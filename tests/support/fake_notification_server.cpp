/*
 * Plays a notification daemon on a private bus connection and records what clients ask of it. A
 * call to Notify goes into the log of everything received and into the list of what is shown. The
 * test-side controls and the close request then work on the shown list and emit the matching
 * signal. Setup and teardown share one flag, so stopping is harmless when nothing was started and
 * also cleans up a start that failed halfway.
 */
#include "support/fake_notification_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

#include <algorithm>
#include <atomic>

namespace vardek::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QString uniqueConnectionName()
{
    // Qt keeps connections in a process-wide table by name, so two servers with one name would
    // share a connection. The counter gives each object its own, from 1 upwards.
    static std::atomic<int> next{0};
    return QStringLiteral("fake-notification-server-%1").arg(++next);
}

} // namespace

FakeNotificationServer::FakeNotificationServer(QObject *parent)
    : QObject(parent),
      connectionName_(uniqueConnectionName())
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    stop();
}

bool FakeNotificationServer::start(const QString &busAddress)
{
    QDBusConnection connection = QDBusConnection::connectToBus(busAddress, connectionName_);
    if (!connection.isConnected()) {
        error_ = QStringLiteral("cannot connect to %1: %2").arg(busAddress, connection.lastError().message());
        // The flag is still false here, so stop() would return at once; the name has to be
        // released directly.
        QDBusConnection::disconnectFromBus(connectionName_);
        return false;
    }
    // Set before the registrations, so that stop() really cleans up when one of them fails.
    started_ = true;
    if (!connection.registerObject(kPath, this,
                                   QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)) {
        error_ = QStringLiteral("cannot export the server object: %1").arg(connection.lastError().message());
        stop();
        return false;
    }
    // The object is exported before the name is taken, so a client that sees the name appear finds
    // the object already there.
    if (!connection.registerService(kService)) {
        error_ = QStringLiteral("cannot own %1: %2").arg(kService, connection.lastError().message());
        stop();
        return false;
    }
    return true;
}

void FakeNotificationServer::stop()
{
    if (!started_) {
        return;
    }
    started_ = false;
    {
        // The scope drops this handle before the connection is removed by name.
        QDBusConnection connection(connectionName_);
        connection.unregisterService(kService);
        connection.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

void FakeNotificationServer::reset()
{
    received_.clear();
    shown_.clear();
    closeRequests_.clear();
}

std::optional<FakeNotificationServer::Received> FakeNotificationServer::shownWithId(uint id) const
{
    for (const Received &notification : shown_) {
        if (notification.id == id) {
            return notification;
        }
    }
    return std::nullopt;
}

bool FakeNotificationServer::invokeAction(uint id, const QString &actionKey)
{
    if (!shownWithId(id)) {
        return false;
    }
    // The notification stays in the shown list, and the key is not compared with its actions.
    Q_EMIT ActionInvoked(id, actionKey);
    return true;
}

bool FakeNotificationServer::closeOnServer(uint id, CloseReason reason)
{
    // Removal comes before the signal, so a slot that looks at shown() no longer finds the
    // notification.
    if (shown_.removeIf([id](const Received &notification) { return notification.id == id; }) == 0) {
        return false;
    }
    Q_EMIT NotificationClosed(id, reason);
    return true;
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expireTimeout)
{
    if (refuses_) {
        // Once an error reply is sent, Qt ignores the return value. A refused call is not recorded
        // as received.
        sendErrorReply(QDBusError::Failed, QStringLiteral("notifications are refused (test)"));
        return 0;
    }
    Received notification{0, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout};
    // A replacement keeps the id of the notification it replaces, when that is still shown.
    const auto replaced = std::find_if(shown_.begin(), shown_.end(), [replacesId](const Received &shown) {
        return replacesId != 0 && shown.id == replacesId;
    });
    if (replaced != shown_.end()) {
        notification.id = replacesId;
        *replaced = notification;
    } else {
        // With replacesId 0 the first call gets id 1. Replacing 1 while it is shown keeps id 1;
        // after it was closed, the same request gets id 2.
        notification.id = ++lastId_;
        shown_.append(notification);
    }
    received_.append(notification);
    return notification.id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    // Recorded first, so requests for unknown ids are logged too.
    closeRequests_.append(id);
    if (!closeOnServer(id, closedByCall)) {
        // What the protocol asks for a notification that no longer exists.
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such notification"));
    }
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return capabilities_;
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    // Qt sends the return value as the first output argument and the reference parameters after
    // it, in their declared order.
    vendor = QStringLiteral("Vardek tests");
    version = QStringLiteral("1.0");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notification-server");
}

} // namespace vardek::test
