#pragma once

// What a tap on a notification does first, in the Alerts page and in the bell's panel alike.

#include "features/notifications/domain/app_notification.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace vardek::notifications {

class NotificationListController;

// Marks an unread notification read; a failure shows as a snack bar over view and the tap goes on.
// True while view still exists afterwards (then the caller opens the notification's target).
QCoro::Task<bool> markTappedRead(QPointer<QWidget> view, NotificationListController &controller,
                                 AppNotification notification);

} // namespace vardek::notifications
