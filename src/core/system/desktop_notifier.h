#pragma once

// Local desktop notifications: posting, closing, and the user's clicks. Notifications carry a
// thread id that groups them (a course's chat messages share one), so that a whole thread can be
// closed at once.

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vardek {

struct DesktopNotification {
    // Chosen by the app (a positive 31-bit number); posting again with the same id replaces it.
    int id = 0;
    QString title;
    QString subtitle;
    QString body;
    QString threadId;
    // Handed back when the user clicks the notification.
    QString payload;

    friend bool operator==(const DesktopNotification &, const DesktopNotification &) = default;
};

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Connects to the notification service (once); false when notifications cannot be shown.
    virtual QCoro::Task<bool> initialize() = 0;
    virtual QCoro::Task<> show(DesktopNotification notification) = 0;
    // Closes those of the ids that are still shown; other ids are skipped.
    virtual QCoro::Task<> close(QList<int> ids) = 0;
    // What this run posted and is still shown, in posting order.
    virtual QList<DesktopNotification> shown() const = 0;

    // Closes every shown notification whose thread id equals threadId exactly (case-sensitive).
    // The close is asked for even when none matches.
    QCoro::Task<> closeThread(QString threadId);

Q_SIGNALS:
    // The user clicked a notification.
    void activated(const QString &payload);
};

// Shows nothing: initialize() answers false, so nothing is ever posted.
class SilentDesktopNotifier final : public DesktopNotifier {
    Q_OBJECT
public:
    using DesktopNotifier::DesktopNotifier;

    QCoro::Task<bool> initialize() override;
    QCoro::Task<> show(DesktopNotification notification) override;
    QCoro::Task<> close(QList<int> ids) override;
    QList<DesktopNotification> shown() const override { return {}; }
};

} // namespace vardek
