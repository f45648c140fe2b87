#include "features/notifications/application/notification_controllers.h"

#include "core/async/clock_provider.h"
#include "features/notifications/application/notification_providers.h"

namespace vardek::notifications {

namespace {
QCoro::Task<NotificationListState> fetchFirstPage(std::shared_ptr<NotificationsRepository> repository)
{
    co_return NotificationListState::fromPage(co_await repository->list(1));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// NotificationListController

QCoro::Task<NotificationListState> NotificationListController::build()
{
    repository_ = ref().watch(notificationsRepositoryProvider);
    clock_ = ref().read(clockProvider);
    return fetchFirstPage(repository_);
}

const NotificationListState *NotificationListController::current() const
{
    // A failed refresh shows its error, not the list kept beside it: marks leave that list alone.
    return mounted() && !state().isError() ? state().valueOrNull() : nullptr;
}

QCoro::Task<> NotificationListController::refresh()
{
    auto fetch = [repository = repository_] { return fetchFirstPage(repository); };
    return readFirstPage(std::move(fetch));
}

QCoro::Task<> NotificationListController::loadMore()
{
    // After a failure only an explicit retry asks again.
    if (const NotificationListState *held = current(); held && held->loadMoreFailed) {
        co_return;
    }
    co_await fetchNextPage();
}

QCoro::Task<> NotificationListController::retryLoadMore()
{
    return fetchNextPage();
}

QCoro::Task<> NotificationListController::fetchNextPage()
{
    auto fetch = [repository = repository_](int page) { return repository->list(page); };
    return readNextPage(std::move(fetch));
}

QCoro::Task<> NotificationListController::markRead(QString id)
{
    const auto self = keepAlive();
    const NotificationListState *held = current();
    if (!held) {
        co_return;
    }
    const NotificationListState seen = *held;
    const int generation = this->generation();
    const auto repository = repository_;
    const AppNotification updated = co_await repository->markRead(id);
    if (!mounted() || !isCurrentGeneration(generation)) {
        co_return;
    }
    NotificationListState next = current() ? *current() : seen;
    for (qsizetype i = 0; i < next.items.size(); ++i) {
        if (next.items.at(i).id == id) {
            next.items.replace(i, updated);
        }
    }
    setData(std::move(next));
    ref().invalidate(unreadCountControllerProvider);
}

QCoro::Task<> NotificationListController::markAllRead()
{
    const auto self = keepAlive();
    if (!current() || markAllRunning_) {
        co_return;
    }
    markAllRunning_ = true;
    const auto repository = repository_;
    try {
        co_await repository->markAllRead();
    } catch (...) {
        markAllRunning_ = false;
        throw;
    }
    markAllRunning_ = false;
    // No generation check: whatever list is current now has been marked on the service.
    const NotificationListState *held = current();
    if (!held) {
        co_return;
    }
    NotificationListState next = *held;
    const QDateTime now = clock_->nowUtc().toLocalTime();
    for (qsizetype i = 0; i < next.items.size(); ++i) {
        if (!next.items.at(i).isRead) {
            next.items.replace(i, next.items.at(i).markedRead(now));
        }
    }
    setData(std::move(next));
    ref().invalidate(unreadCountControllerProvider);
}

// ---------------------------------------------------------------------------------------------
// UnreadCountController

QCoro::Task<int> UnreadCountController::build()
{
    repository_ = ref().watch(notificationsRepositoryProvider);
    clock_ = ref().read(clockProvider);
    ref().onDispose([timer = timer_] { timer->reset(); });
    schedulePoll();
    return readFirst();
}

QCoro::Task<int> UnreadCountController::readFirst()
{
    const auto self = keepAlive();
    const auto repository = repository_;
    const int count = co_await repository->unreadCount();
    if (mounted()) {
        lastRead_ = count;
    }
    co_return count;
}

void UnreadCountController::schedulePoll()
{
    // Runs on for as long as this build lives; the disposal cancels the pending period.
    *timer_ = clock_->schedule(pollInterval, [this] {
        schedulePoll();
        poll();
    });
}

QCoro::Task<> UnreadCountController::poll()
{
    const auto self = keepAlive();
    const auto repository = repository_;
    int count = 0;
    try {
        count = co_await repository->unreadCount();
    } catch (...) {
        co_return; // the next period tries again
    }
    if (!mounted()) {
        co_return;
    }
    const std::optional<int> before = lastRead_;
    lastRead_ = count;
    setData(count);
    if (before && *before != count) {
        state::notifierOf(ref().container(), notificationListControllerProvider).refresh();
    }
}

} // namespace vardek::notifications
