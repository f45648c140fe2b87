/*
 * Routes calls on the notification channel to the desktop notifier. Registration stores a handler
 * that shares ownership of the notifier, and each call runs a coroutine that checks the method and
 * argument before it awaits the close.
 */
#include "platform/notification_channel.h"

#include "core/system/desktop_notifier.h"
#include "core/system/method_channel.h"

#include <QLoggingCategory>

#include <exception>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcNotificationChannel, "vardek.platform.notifications", QtInfoMsg)

QCoro::Task<MethodResult> answer(std::shared_ptr<DesktopNotifier> notifier, QString method, QVariant argument)
{
    // The type test is exact: a number is refused, not turned into text by toString().
    if (method != QLatin1String(kClearThreadMethod) || argument.typeId() != QMetaType::QString) {
        co_return MethodResult::notImplemented();
    }
    try {
        co_await notifier->closeThread(argument.toString());
    } catch (const std::exception &error) {
        // Best effort: the caller learns nothing either way, and the notifications stay.
        qCWarning(lcNotificationChannel) << "closing a thread's notifications failed:" << error.what();
    }
    co_return MethodResult::success();
}

} // namespace

void serveNotificationChannel(MethodChannelRegistry &channels, std::shared_ptr<DesktopNotifier> notifier)
{
    channels.channel(QString::fromLatin1(kNotificationChannel))
        .setHandler([notifier = std::move(notifier)](QString method, QVariant argument) {
            // The coroutine takes its parameters by value, so its frame keeps the notifier alive
            // across the await.
            return answer(notifier, std::move(method), std::move(argument));
        });
}

} // namespace vardek
