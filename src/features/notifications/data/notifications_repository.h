#pragma once

#include "core/network/pagination.h"
#include "features/notifications/domain/app_notification.h"

#include <qcoro/qcorotask.h>

namespace vardek::notifications {

// The service's notification endpoints; failures pass unchanged as ApiException.
class NotificationsRepository {
public:
    static constexpr int pageSize = 20;

    virtual ~NotificationsRepository() = default;
    // GET "/notifications" with "page" and "limit" 20.
    virtual QCoro::Task<PaginatedResult<AppNotification>> list(int page) = 0;
    // GET "/notifications/unread-count".
    virtual QCoro::Task<int> unreadCount() = 0;
    // PATCH "/notifications/<id>/read": the updated notification.
    virtual QCoro::Task<AppNotification> markRead(QString id) = 0;
    // PATCH "/notifications/read-all": how many notifications changed.
    virtual QCoro::Task<int> markAllRead() = 0;
};

} // namespace vardek::notifications
