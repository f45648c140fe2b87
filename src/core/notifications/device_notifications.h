#pragma once

// The app's wrapper over the desktop notifications of the run: it posts course-chat messages
// grouped by course, tells its owner which course the user opened a notification for, and removes
// a course's notifications when that course's chat is opened.
//
// Every instance works over the one notifier of the installed platform services; an instance only
// keeps its own two flags (ready, unavailable), which move from false to true and never back. None
// of the operations reports a failure: a refused or missing notification service makes the
// instance silent for the rest of its life, and a failed post or close is dropped.
//
// The chat alerts keep one instance for the signed-in run; the chat page makes a short-lived one
// to clear a course and need not await it (clearCourse finishes after the instance is gone).

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {

class DesktopNotifier;

class DeviceNotifications {
public:
    // Receives the payload of the notification the user opened: a course id, or none when the
    // notification carried no payload.
    using OpenCourseHandler = std::function<void(std::optional<QString> payload)>;

    // Over the notifier of the installed platform services.
    DeviceNotifications();
    explicit DeviceNotifications(std::shared_ptr<DesktopNotifier> notifier);
    ~DeviceNotifications();
    DeviceNotifications(const DeviceNotifications &) = delete;
    DeviceNotifications &operator=(const DeviceNotifications &) = delete;

    // Set by the owner before the first ensureInitialized; an empty handler stops the reports.
    void setOnOpenCourse(OpenCourseHandler handler);

    // Initialisation finished and notifications may be posted.
    bool isReady() const { return state_->ready; }
    // Initialisation was refused or failed: this instance posts nothing any more.
    bool isUnavailable() const { return state_->unavailable; }

    // Connects to the notification service once per instance (safe to call again) and, from then
    // on, reports the user's clicks to the open-course handler.
    QCoro::Task<> ensureInitialized();

    // A plain notification: no subtitle and no thread; the payload is handed back on a click.
    QCoro::Task<> show(QString body, int id, std::optional<QString> payload, QString title);

    // A course-chat message: titled with the course (or "Course chat"), subtitled with the sender
    // (or "Someone"), with the preview as body (the sender when there is none), and the course id
    // as thread and payload. The id comes from the message id, so a second alert for the same
    // message replaces the first. Nothing is posted for an empty course id. sentAt is not shown.
    QCoro::Task<> showCourseMessage(QString courseId, QString courseTitle, QString messageId, QString preview,
                                    QString sender, QDateTime sentAt);

    // Closes the course's summary notification, then asks the host (channel
    // "vardek/notifications", method "clearThread") to remove every notification of the course's
    // thread. Needs no initialisation; does nothing for an empty course id.
    QCoro::Task<> clearCourse(QString courseId);

private:
    struct State {
        bool ready = false;
        bool unavailable = false;
        bool listening = false;
        OpenCourseHandler onOpenCourse;
    };

    void listenForClicks();

    std::shared_ptr<DesktopNotifier> notifier_;
    // Shared with running operations, which stop when the instance is gone.
    std::shared_ptr<State> state_ = std::make_shared<State>();
    // The context of the click connection: it ends with the instance.
    QObject clicks_;
};

} // namespace vardek
