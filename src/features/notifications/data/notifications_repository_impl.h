/*
 * Declares the notifications repository that works through a shared API client, with each
 * operation handed back as a coroutine task to await.
 */
#pragma once

#include "features/notifications/data/notifications_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::notifications {

class NotificationsRepositoryImpl final : public NotificationsRepository {
public:
    explicit NotificationsRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<PaginatedResult<AppNotification>> list(int page) override;
    QCoro::Task<int> unreadCount() override;
    QCoro::Task<AppNotification> markRead(QString id) override;
    QCoro::Task<int> markAllRead() override;

private:
    // Shared ownership keeps the client alive for at least as long as this repository.
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::notifications
