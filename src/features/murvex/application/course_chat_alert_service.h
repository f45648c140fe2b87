#pragma once

// While a user is signed in: one live-event stream for all of the user's course chats, a desktop
// notification for each new message the user should hear about (not their own, not the chat on
// screen, not a muted chat unless it mentions them, answers them or is staff's "@all"), and the
// unread ticks of the course screens. A click on a notification opens that course's chat.
//
// Events are matched to courses through a directory of rooms built from the user's enrolments and
// taught courses. No attempt is made while the chat session is still being exchanged, and the chat
// client sends nothing without a chat session. The stream reconnects 2 s after a connection that
// worked for a while ends; attempts that fail (before the stream, or a stream refused or dropped at
// once) wait 5 s (2 s for a stream that had opened), twice as long after each further failure, at
// most 60 s.

#include "core/async/clock.h"
#include "core/async/shared_future.h"
#include "core/notifications/device_notifications.h"
#include "core/state/container.h"
#include "features/murvex/domain/murvex_message.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::murvex {

class MurvexEventSubscription;

// An insertion-ordered set that forgets its oldest entries beyond a cap.
class RecentIds {
public:
    explicit RecentIds(int cap = 200) : cap_(cap) {}
    // True when newly added.
    bool add(const QString &id);
    bool contains(const QString &id) const { return set_.contains(id); }
    int size() const { return static_cast<int>(set_.size()); }

private:
    int cap_;
    std::deque<QString> order_;
    QSet<QString> set_;
};

class CourseChatAlertService : public std::enable_shared_from_this<CourseChatAlertService> {
public:
    struct Room {
        QString courseId;
        QString title;
        QString groupId;
        QString instructorId;
    };

    explicit CourseChatAlertService(state::Container &container);
    ~CourseChatAlertService();

    void start();
    void stop();
    bool isStopped() const { return stopped_; }

    // For tests.
    const QHash<QString, Room> &directory() const { return directory_; }
    DeviceNotifications &notifications() { return *notifications_; }
    int connectionAttempts() const { return attempts_; }
    // Between two attempts.
    bool isPausing() const { return pauseTimer_ != nullptr; }
    // The service accepted the current stream (its open event came).
    bool isStreamOpen() const { return streamOpen_; }
    // The pause before the next attempt after `failures` attempts in a row that did not work: 2 s
    // after a stream that had opened, 5 s after one that never did, twice as long for each
    // further failure, at most 60 s.
    static std::chrono::milliseconds pauseAfter(bool opened, int failures);

private:
    QCoro::Task<> run();
    QCoro::Task<> refreshIdentity();
    QCoro::Task<> loadDirectory(bool force);
    QCoro::Task<std::optional<QHash<QString, Room>>> collectRooms(int generation);
    QCoro::Task<> handle(QJsonObject event);
    bool noteIncoming(const QString &conversationId, const MurvexMessage &message);
    QCoro::Task<bool> groupMuted(QString groupId);
    QCoro::Task<bool> senderIsStaff(MurvexMessage message, Room room);
    QCoro::Task<QSet<QString>> staffIds(QString groupId);
    void onSelected(const std::optional<QString> &payload);

    state::Container &container_;
    Clock &clock_;
    std::unique_ptr<DeviceNotifications> notifications_;
    RecentIds alerted_;
    RecentIds counted_;
    QHash<QString, Room> directory_;
    QHash<QString, QSet<QString>> staffCache_;
    std::unique_ptr<MurvexEventSubscription> subscription_;
    std::optional<QDateTime> directoryTime_;
    int directoryGeneration_ = 0;
    std::optional<QString> viewerId_;
    bool viewerIsStaff_ = false;
    bool stopped_ = false;
    bool forcedReload_ = false;
    int attempts_ = 0;
    int failures_ = 0;
    bool streamOpen_ = false;
    std::optional<SharedPromise<void>> streamEnd_;
    std::optional<SharedPromise<void>> pause_;
    std::unique_ptr<TimerHandle> pauseTimer_;
};

} // namespace vardek::murvex
