#pragma once

// The paged list of in-app notifications and the polled unread count.

#include "core/async/clock.h"
#include "core/state/paged_list_notifier.h"
#include "core/state/providers.h"
#include "core/state/paginated_list_controller.h"
#include "features/notifications/data/notifications_repository.h"

#include <chrono>
#include <memory>
#include <optional>

namespace vardek::notifications {

using NotificationListState = PagedListState<AppNotification>;

// The notification list: page 1 on build, then refresh, load-more, mark one read and mark all
// read. Paging follows state::PagedListNotifier: a refresh starts a new generation, answers of
// refreshes, load-mores and marks begun under an older one are dropped, and no next page is asked
// for while a refresh is under way, so the list never mixes pages of two refreshes.
class NotificationListController final : public state::PagedListNotifier<NotificationListState, AppNotification> {
public:
    QCoro::Task<NotificationListState> build() override;

    // Page 1 again; the held list stays until the answer (or its error) replaces it.
    QCoro::Task<> refresh();
    // The next page, unless none is left, one is loading or the last one failed.
    QCoro::Task<> loadMore();
    // Clears a load-more failure and asks for the next page again.
    QCoro::Task<> retryLoadMore();
    // Both marks do nothing while no list is shown (none yet, or a failed refresh's error).
    // Throws the service's ApiException; the list then stays as it was.
    QCoro::Task<> markRead(QString id);
    // Throws the service's ApiException; the list then stays as it was. A second call while one
    // runs does nothing.
    QCoro::Task<> markAllRead();

private:
    QCoro::Task<> fetchNextPage();
    const NotificationListState *current() const;

    std::shared_ptr<NotificationsRepository> repository_;
    Clock *clock_ = nullptr;
    bool markAllRunning_ = false;
};

// The number of unread notifications, read on build and every 60 s after. A poll that sees the
// count change from what this instance read before refreshes the list.
class UnreadCountController final : public state::AsyncNotifier<int> {
public:
    static constexpr std::chrono::seconds pollInterval{60};

    QCoro::Task<int> build() override;

private:
    QCoro::Task<int> readFirst();
    QCoro::Task<> poll();
    void schedulePoll();

    std::shared_ptr<NotificationsRepository> repository_;
    Clock *clock_ = nullptr;
    // Cancelled by the build's disposal, which may run before this instance is deleted.
    std::shared_ptr<std::unique_ptr<TimerHandle>> timer_ = std::make_shared<std::unique_ptr<TimerHandle>>();
    // The last count this instance read itself (a rebuild starts without one).
    std::optional<int> lastRead_;
};

} // namespace vardek::notifications
