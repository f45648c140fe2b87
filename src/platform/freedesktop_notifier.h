#pragma once

// Desktop notifications through the desktop's notification server: org.freedesktop.Notifications
// on the session bus. The server keeps no list of a program's notifications that a client could
// read back, so the notifier remembers what it posted (its own id, the server's id, the thread and
// the payload) and forgets a notification when the server reports it closed.
//
// Without a bus, or without a notification server on it when initialize() first asks, nothing is
// posted for the rest of the run. Posts and closes reach the server one at a time, in call order,
// so that a close asked right after a post finds the notification.

#include "core/async/serial_queue.h"
#include "core/async/shared_future.h"
#include "core/system/desktop_notifier.h"

#include <QDBusConnection>
#include <QPointer>

#include <optional>
#include <vector>

namespace vardek {

class FreedesktopNotifier final : public DesktopNotifier {
    Q_OBJECT
public:
    // The session bus, connected to by the first initialize(), show() or close() (not at
    // start-up).
    explicit FreedesktopNotifier(QObject *parent = nullptr);
    explicit FreedesktopNotifier(QDBusConnection bus, QObject *parent = nullptr);

    // True when a notification server answers on the bus; asked once, the answer holds for the run.
    QCoro::Task<bool> initialize() override;
    // The body is sent as plain text: characters that servers read as markup are escaped. The
    // subtitle, when there is one, is the body's first line. Throws std::runtime_error when the
    // server refuses the notification.
    QCoro::Task<> show(DesktopNotification notification) override;
    QCoro::Task<> close(QList<int> ids) override;
    QList<DesktopNotification> shown() const override;

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    // Whether the server reads markup in bodies (then bodies are escaped).
    bool bodyMarkup_ = true;
    struct Posted {
        DesktopNotification notification;
        uint serverId = 0;
    };

    static QCoro::Task<bool> probe(QPointer<FreedesktopNotifier> self, QDBusConnection bus);
    static QCoro::Task<> post(QPointer<FreedesktopNotifier> self, DesktopNotification notification);
    static QCoro::Task<> closeNow(QPointer<FreedesktopNotifier> self, QList<int> ids);

    void listen();
    QDBusConnection &bus();
    // The server's id of our notification, 0 when it is not shown.
    uint serverIdOf(int id) const;
    void remember(DesktopNotification notification, uint serverId);

    std::optional<QDBusConnection> bus_;
    SharedFuture<bool> availability_;
    SerialQueue requests_;
    // In posting order.
    std::vector<Posted> posted_;
};

} // namespace vardek
