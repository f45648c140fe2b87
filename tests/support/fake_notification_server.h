#pragma once

// A desktop notification server for tests: org.freedesktop.Notifications, exported on a bus
// connection of its own (as another program's would be), usually on a PrivateSessionBus. It keeps
// what it was sent, shows nothing, and lets the test play the user: click a notification's action
// or dismiss it, which the server announces with its signals as a real one does.

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace vardek::test {

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as received.
    struct Received {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Reasons of NotificationClosed.
    enum CloseReason : uint { expired = 1, dismissed = 2, closedByCall = 3 };

    explicit FakeNotificationServer(QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    // Connects to the bus at the address and takes the service name; false (see errorString) when
    // that fails.
    bool start(const QString &busAddress);
    // Gives the service name up and leaves the bus, as a server that quits.
    void stop();
    QString errorString() const { return error_; }

    // Forgets everything received and shown (the next id goes on counting).
    void reset();
    // Notify answers with an error while set.
    void setRefusesNotifications(bool refuses) { refuses_ = refuses; }
    // What GetCapabilities answers (by default a server that reads body markup).
    void setCapabilities(QStringList capabilities) { capabilities_ = std::move(capabilities); }

    // Every Notify, in order.
    const QList<Received> &received() const { return received_; }
    // What is shown now, in order of first appearance (a replacement keeps the place).
    const QList<Received> &shown() const { return shown_; }
    std::optional<Received> shownWithId(uint id) const;
    // Every CloseNotification, in order, as asked.
    const QList<uint> &closeRequests() const { return closeRequests_; }

    // The user chose the action of a shown notification (ActionInvoked); false when no notification
    // with that id is shown. Servers close the notification afterwards unless it is resident.
    bool invokeAction(uint id, const QString &actionKey);
    // The notification goes away on the server's side (NotificationClosed with the reason); false
    // when it is not shown.
    bool closeOnServer(uint id, CloseReason reason = dismissed);

public Q_SLOTS:
    // The D-Bus interface.
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &hints,
                             int expireTimeout);
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QStringList GetCapabilities();
    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

Q_SIGNALS:
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);

private:
    QStringList capabilities_{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
    QString connectionName_;
    QString error_;
    bool started_ = false;
    bool refuses_ = false;
    uint lastId_ = 0;
    QList<Received> received_;
    QList<Received> shown_;
    QList<uint> closeRequests_;
};

} // namespace vardek::test
