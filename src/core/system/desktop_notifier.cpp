/*
 * Closes a thread by turning its id into the ids of its notifications, and supplies a notifier
 * whose calls do nothing.
 */
#include "core/system/desktop_notifier.h"

namespace vardek {

QCoro::Task<> DesktopNotifier::closeThread(QString threadId)
{
    QList<int> ids;
    for (const DesktopNotification &notification : shown()) {
        if (notification.threadId == threadId) {
            ids.append(notification.id);
        }
    }
    // Works on the snapshot above: a notification posted later is not included.
    co_await close(std::move(ids));
}

QCoro::Task<bool> SilentDesktopNotifier::initialize()
{
    co_return false;
}

QCoro::Task<> SilentDesktopNotifier::show(DesktopNotification)
{
    co_return;
}

QCoro::Task<> SilentDesktopNotifier::close(QList<int>)
{
    co_return;
}

} // namespace vardek
