#include "features/notifications/application/notification_controllers.h"

#include "core/async/clock_provider.h"
#include "features/notifications/application/notification_providers.h"

namespace vardek::notifications {

namespace {
NotificationListState firstPage(PaginatedResult<AppNotification> page, int generation)
{
    NotificationListState state;
    state.items = std::move(page.items);
    state.meta = page.meta;
    state.generation = generation;
    return state;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// NotificationListController

QCoro::Task<NotificationListState> NotificationListController::build()
{
    repository_ = ref().watch(notificationsRepositoryProvider);
    clock_ = ref().read(clockProvider);
    const auto repository = repository_;
    co_return firstPage(co_await repository->list(1), 0);
}

const NotificationListState *NotificationListController::current() const
{
    return mounted() ? state().valueOrNull() : nullptr;
}

QCoro::Task<> NotificationListController::refresh()
{
    const auto self = keepAlive();
    if (!mounted()) {
        co_return;
    }
    const int generation = ++generation_;
    const auto repository = repository_;
    state::AsyncValue<NotificationListState> outcome;
    try {
        outcome = state::AsyncValue<NotificationListState>::data(firstPage(co_await repository->list(1), 0));
    } catch (...) {
        outcome = state::AsyncValue<NotificationListState>::error(std::current_exception());
    }
    if (mounted() && generation == generation_) {
        // A load-more or mark started while this refresh ran worked on the list it replaces.
        ++generation_;
        if (outcome.hasValue()) {
            NotificationListState landed = *outcome.valueOrNull();
            landed.generation = generation_;
            outcome = state::AsyncValue<NotificationListState>::data(std::move(landed));
        }
        setState(std::move(outcome));
    }
}

QCoro::Task<> NotificationListController::loadMore()
{
    const NotificationListState *held = current();
    if (!held || held->loadMoreFailed) {
        co_return;
    }
    co_await fetchNextPage();
}

QCoro::Task<> NotificationListController::retryLoadMore()
{
    co_await fetchNextPage();
}

QCoro::Task<> NotificationListController::fetchNextPage()
{
    const auto self = keepAlive();
    const NotificationListState *held = current();
    if (!held || !held->hasMore() || held->loadingMore) {
        co_return;
    }
    const int generation = generation_;
    NotificationListState loading = *held;
    loading.loadingMore = true;
    loading.loadMoreFailed = false;
    setData(loading);

    const auto repository = repository_;
    const int page = held->meta->currentPage + 1;
    std::optional<PaginatedResult<AppNotification>> next;
    try {
        next = co_await repository->list(page);
    } catch (...) {
    }
    // A refresh meanwhile owns the list now; this page belongs to the list it replaced.
    if (!mounted() || generation != generation_) {
        co_return;
    }
    NotificationListState after = current() ? *current() : loading;
    after.loadingMore = false;
    if (next) {
        after.items.append(next->items);
        after.meta = next->meta;
        after.loadMoreFailed = false;
    } else {
        after.loadMoreFailed = true;
    }
    setData(std::move(after));
}

QCoro::Task<> NotificationListController::markRead(QString id)
{
    const auto self = keepAlive();
    const NotificationListState *held = current();
    if (!held) {
        co_return;
    }
    const NotificationListState seen = *held;
    const int generation = generation_;
    const auto repository = repository_;
    const AppNotification updated = co_await repository->markRead(id);
    if (!mounted() || generation != generation_) {
        co_return;
    }
    NotificationListState next = current() ? *current() : seen;
    for (AppNotification &item : next.items) {
        if (item.id == id) {
            item = updated;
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
    for (AppNotification &item : next.items) {
        if (!item.isRead) {
            item = item.markedRead(now);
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
