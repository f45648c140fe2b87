/*
 * Awaits the mark-read call before answering, and reaches the widget only through QPointer, which
 * turns null if the widget is destroyed during the wait.
 */
#include "features/notifications/presentation/notification_tap.h"

#include "core/errors/error_presenter.h"
#include "features/notifications/application/notification_controllers.h"

namespace vardek::notifications {

// The controller is a reference and must outlive the wait; the notification is copied into the
// coroutine's frame.
QCoro::Task<bool> markTappedRead(QPointer<QWidget> view, NotificationListController &controller,
                                 AppNotification notification)
{
    if (!notification.isRead) {
        try {
            co_await controller.markRead(notification.id);
        } catch (...) {
            if (view) {
                ErrorPresenter::showSnackBar(view, std::current_exception());
            }
        }
    }
    co_return view != nullptr;
}

} // namespace vardek::notifications
