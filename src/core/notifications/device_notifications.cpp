/*
 * Posts and clears course-chat notifications in coroutines that may outlive the
 * DeviceNotifications that started them. The posting methods await ensureInitialized, which
 * connects the click signal, initialises the notifier and settles the shared State as ready or
 * unavailable; only a ready instance goes on to post. Across that wait they hold their own
 * reference to the notifier but only a weak one to State, which is how they notice that the
 * instance is gone. Clearing skips State and needs just the notifier and the course id.
 */
#include "core/notifications/device_notifications.h"

#include "core/notifications/course_chat_notification_id.h"
#include "core/system/desktop_notifier.h"
#include "core/system/method_channel.h"
#include "core/system/channel_names.h"
#include "core/system/platform_services.h"

#include <QLoggingCategory>

#include <exception>
#include <stdexcept>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcDeviceNotifications, "vardek.notifications", QtInfoMsg)

QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Trims first, so text made only of spaces counts as missing; the fallback is returned as given.
QString orDefault(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// Posts, and drops a failure: a notification that cannot be shown is no reason to bother anyone.
QCoro::Task<> post(std::shared_ptr<DesktopNotifier> notifier, DesktopNotification notification)
{
    std::exception_ptr failure;
    try {
        co_await notifier->show(std::move(notification));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCInfo(lcDeviceNotifications) << "a notification was not shown:" << describe(failure);
    }
}

// Independent of the instance that started it, which may be gone before it ends.
QCoro::Task<> clearCourseOf(std::shared_ptr<DesktopNotifier> notifier, QString courseId)
{
    QList<int> summary{courseChatCourseNotificationId(courseId)};
    std::exception_ptr closeFailure;
    try {
        co_await notifier->close(std::move(summary));
    } catch (...) {
        closeFailure = std::current_exception();
    }
    // A failed close is only logged: the host is still asked below, because the two removals do
    // not depend on each other.
    if (closeFailure) {
        qCInfo(lcDeviceNotifications) << "closing a course's summary notification failed:" << describe(closeFailure);
    }

    // Whatever the host answers (no handler, not implemented, an error), a failed clear only
    // leaves the notifications where they are.
    std::optional<MethodResult> result;
    std::exception_ptr channelFailure;
    try {
        result = co_await platformServices().channels().invokeMethod(
            QString::fromLatin1(kNotificationChannel), QString::fromLatin1(kClearThreadMethod), QVariant(courseId));
    } catch (...) {
        channelFailure = std::current_exception();
    }
    if (channelFailure) {
        // Without an exception the result has been assigned, so the next branch may dereference
        // it.
        qCInfo(lcDeviceNotifications) << "clearing a course's notifications failed:" << describe(channelFailure);
    } else if (!result->isSuccess()) {
        qCInfo(lcDeviceNotifications) << "the host did not clear a course's notifications:" << result->errorCode()
                                      << result->errorMessage();
    }
}

} // namespace

DeviceNotifications::DeviceNotifications()
    : DeviceNotifications(platformServices().get<ServiceRole::desktopNotifications>())
{
}

DeviceNotifications::DeviceNotifications(std::shared_ptr<DesktopNotifier> notifier) : notifier_(std::move(notifier))
{
    // Checked once here, so the other methods use notifier_ without testing it.
    if (!notifier_) {
        throw std::logic_error("DeviceNotifications needs a notifier");
    }
}

DeviceNotifications::~DeviceNotifications() = default;

void DeviceNotifications::setOnOpenCourse(OpenCourseHandler handler)
{
    state_->onOpenCourse = std::move(handler);
}

void DeviceNotifications::listenForClicks()
{
    if (state_->listening) {
        return;
    }
    // Set before any wait, so overlapping ensureInitialized calls still make one connection; a
    // second one would report each click twice.
    state_->listening = true;
    // The raw State pointer stays valid while connected: clicks_ is declared after state_ and so
    // is destroyed first, which ends the connection before this instance lets go of State.
    const auto report = [state = state_.get()](const QString &payload) {
        // A copy: the handler may replace itself.
        const OpenCourseHandler handler = state->onOpenCourse;
        // A null payload is reported as no value, while an empty but non-null one is passed on as
        // an empty string.
        if (handler) {
            handler(payload.isNull() ? std::nullopt : std::optional<QString>(payload));
        }
    };
    QObject::connect(notifier_.get(), &DesktopNotifier::activated, &clicks_, report);
}

QCoro::Task<> DeviceNotifications::ensureInitialized()
{
    if (state_->ready || state_->unavailable) {
        co_return;
    }
    listenForClicks();
    // Taken before the wait, since the instance may be destroyed during it; after it the code uses
    // only these locals and no member.
    const std::weak_ptr<State> guard = state_;
    const std::shared_ptr<DesktopNotifier> notifier = notifier_;

    bool allowed = false;
    std::exception_ptr failure;
    try {
        allowed = co_await notifier->initialize();
    } catch (...) {
        failure = std::current_exception();
    }
    const std::shared_ptr<State> state = guard.lock();
    if (!state) {
        co_return;
    }
    if (failure) {
        qCInfo(lcDeviceNotifications) << "desktop notifications are off:" << describe(failure);
    }
    // An exception leaves allowed false, so a failure and a refusal both end here, and later calls
    // return at the first check.
    if (!allowed) {
        state->unavailable = true;
        co_return;
    }
    // The desktop's notification server starts nothing when a notification left over from an
    // earlier run is clicked, so a run never begins from a notification: there is no launching
    // notification to report. Clicks during the run reach the handler through listenForClicks.
    state->ready = true;
}

QCoro::Task<> DeviceNotifications::show(QString body, int id, std::optional<QString> payload, QString title)
{
    if (state_->unavailable) {
        co_return;
    }
    const std::weak_ptr<State> guard = state_;
    const std::shared_ptr<DesktopNotifier> notifier = notifier_;
    co_await ensureInitialized();
    const std::shared_ptr<State> state = guard.lock();
    // Ready is tested after the wait because initialisation may have ended in a refusal.
    if (!state || !state->ready) {
        co_return;
    }
    DesktopNotification notification;
    notification.id = id;
    notification.title = std::move(title);
    notification.body = std::move(body);
    if (payload) {
        notification.payload = *payload;
    }
    co_await post(notifier, std::move(notification));
}

QCoro::Task<> DeviceNotifications::showCourseMessage(QString courseId, QString courseTitle, QString messageId,
                                                     QString preview, QString sender, QDateTime)
{
    if (courseId.isEmpty() || state_->unavailable) {
        co_return;
    }
    const std::weak_ptr<State> guard = state_;
    const std::shared_ptr<DesktopNotifier> notifier = notifier_;
    co_await ensureInitialized();
    const std::shared_ptr<State> state = guard.lock();
    if (!state || !state->ready) {
        co_return;
    }
    DesktopNotification notification;
    notification.id = courseChatNotificationId(messageId);
    notification.title = orDefault(courseTitle, QStringLiteral("Course chat"));
    notification.subtitle = orDefault(sender, QStringLiteral("Someone"));
    // Uses the subtitle after its own fallback: with a blank preview and a blank sender, subtitle
    // and body both read "Someone".
    notification.body = orDefault(preview, notification.subtitle);
    notification.threadId = courseId;
    notification.payload = courseId;
    co_await post(notifier, std::move(notification));
}

QCoro::Task<> DeviceNotifications::clearCourse(QString courseId)
{
    if (courseId.isEmpty()) {
        co_return;
    }
    // The notifier is copied into a free coroutine's parameter, so the work needs nothing of this
    // instance once it has started.
    co_await clearCourseOf(notifier_, std::move(courseId));
}

} // namespace vardek
