/*
 * Push tokens are stored locally and registered with or removed from the service here, and an
 * incoming push message is turned into a desktop notification. Registration leaves the token both
 * in memory and in the saved store, and unregistering takes it from whichever still has it. The
 * display function is independent of that state and works from the message and the time passed in.
 */
#include "features/murvex/application/course_chat_push_registrar.h"

#include "core/network/api_client.h"
#include "core/network/json_write.h"
#include "core/notifications/course_chat_notification_id.h"
#include "core/notifications/device_notifications.h"

namespace vardek::murvex {

CourseChatPushRegistrar::CourseChatPushRegistrar(std::shared_ptr<ApiClient> api, SavedTokenStore saved)
    : api_(std::move(api)), saved_(std::move(saved))
{
}

QCoro::Task<> CourseChatPushRegistrar::registerToken(QString platform, QString token)
{
    // The token is kept before the request, so if the put throws, which reaches the caller, a
    // later unregister can still name it.
    token_ = token;
    if (saved_.save) {
        saved_.save(token);
    }
    // A copy in the coroutine's frame keeps the client alive while suspended, even if the
    // registrar is destroyed.
    auto api = api_;
    json::OrderedJsonObject body;
    body.add(u"token", token).add(u"platform", platform).add(u"format", QJsonValue(3));
    co_await api->put(QStringLiteral("/push-tokens"), body);
}

QCoro::Task<> CourseChatPushRegistrar::unregister()
{
    // Memory is emptied first; the saved token is read only when memory had none, and must be read
    // before forget clears it.
    std::optional<QString> token = std::exchange(token_, std::nullopt);
    if (!token && saved_.read) {
        token = saved_.read();
    }
    if (saved_.forget) {
        saved_.forget();
    }
    if (!token || token->isEmpty()) {
        co_return;
    }
    auto api = api_;
    try {
        const QJsonObject body{{QStringLiteral("token"), *token}};
        co_await api->del(QStringLiteral("/push-tokens"), body);
    } catch (...) {
        // Best effort: the registration is forgotten here whatever the service says.
    }
}

QCoro::Task<std::optional<QString>> requestCourseChatNotificationPermission()
{
    co_return std::nullopt;
}

namespace {
// A missing key and a non-string value both give none, so a numeric id is dropped, not converted.
std::optional<QString> textIn(const QJsonObject &data, QStringView key)
{
    const QJsonValue value = data.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}
} // namespace

QCoro::Task<> showCourseChatRemoteMessage(CourseChatPushMessage message, DeviceNotifications &notifications,
                                          QDateTime now)
{
    const QJsonObject &data = message.data;
    if (textIn(data, u"kind") == QStringLiteral("course_chat")) {
        const QString courseId = textIn(data, u"courseId").value_or(QString());
        // Without a course id nothing is shown, even if the message has a title and body.
        if (courseId.isEmpty()) {
            co_return;
        }
        QDateTime sentAt = now.toUTC();
        if (auto text = textIn(data, u"sentAt")) {
            const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
            if (parsed.isValid()) {
                // A time with an offset is converted: 10:00+02:00 becomes 08:00 UTC. Absent or
                // unparsable text leaves the current time.
                sentAt = parsed.toUTC();
            }
        }
        const QString messageId = textIn(data, u"messageId").value_or(message.messageId.value_or(QString()));
        const QString title = textIn(data, u"courseTitle").value_or(QStringLiteral("Course chat"));
        const QString preview = textIn(data, u"preview").value_or(QString());
        const QString sender = textIn(data, u"sender").value_or(QStringLiteral("Someone"));
        co_await notifications.showCourseMessage(courseId, title, messageId, preview, sender, sentAt);
        co_return;
    }
    const QString visibleTitle = message.title.value_or(QString());
    const QString body = message.body.value_or(QString());
    if (visibleTitle.isEmpty() && body.isEmpty()) {
        co_return;
    }
    const QString courseId = textIn(data, u"courseId").value_or(QString());
    const std::optional<QString> payload = courseId.isEmpty() ? std::nullopt : std::optional(courseId);
    // Messages without an id but with the same title share a key, and so a notification id.
    const QString key = message.messageId.value_or(visibleTitle.isEmpty() ? QStringLiteral("chat") : visibleTitle);
    const int id = courseChatNotificationId(key);
    const QString shownTitle = visibleTitle.isEmpty() ? QStringLiteral("Course chat") : visibleTitle;
    co_await notifications.show(body, id, payload, shownTitle);
}

} // namespace vardek::murvex
