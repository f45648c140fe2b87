#include "features/enrollments/application/enrollment_list_controller.h"

#include "features/enrollments/application/course_enrollment_lookup.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "features/enrollments/data/enrollments_repository.h"

namespace vardek::enrollments {

namespace {

EnrollmentListState firstPageState(PaginatedResult<Enrollment> page, int generation)
{
    return EnrollmentListState{
        .items = std::move(page.items),
        .meta = page.meta,
        .loadingMore = false,
        .loadMoreFailed = false,
        .generation = generation,
    };
}

} // namespace

QCoro::Task<EnrollmentListState> EnrollmentListController::build()
{
    repository_ = ref().watch(enrollmentsRepositoryProvider);
    announceEnrollmentListCreated(ref());
    const auto repository = repository_;
    co_return firstPageState(co_await repository->getMyEnrollments(1, pageSize), 0);
}

const EnrollmentListState *EnrollmentListController::held() const
{
    return mounted() ? state().valueOrNull() : nullptr;
}

QCoro::Task<> EnrollmentListController::refresh()
{
    if (!mounted()) {
        co_return;
    }
    const auto self = keepAlive();
    const auto repository = repository_;
    const int generation = ++generation_;
    std::optional<EnrollmentListState> next;
    std::exception_ptr failure;
    try {
        next = firstPageState(co_await repository->getMyEnrollments(1, pageSize), generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted() || generation != generation_) {
        co_return;
    }
    if (next) {
        setData(std::move(*next));
    } else {
        // The held list stays beside the error, so views that keep showing it can.
        setState(state::AsyncValue<EnrollmentListState>::error(failure).withPreviousValue(state()));
    }
}

QCoro::Task<> EnrollmentListController::loadMore()
{
    const EnrollmentListState *current = held();
    if (!current || !state().isData() || !current->hasMore() || current->loadingMore) {
        co_return;
    }
    // While a refresh is under way its answer replaces this list: a next page of the old list
    // must not be asked for, let alone land on the new one.
    const int generation = current->generation;
    if (generation != generation_) {
        co_return;
    }
    const auto self = keepAlive();
    const auto repository = repository_;
    const int nextPage = current->meta->currentPage + 1;
    EnrollmentListState loading = *current;
    loading.loadingMore = true;
    loading.loadMoreFailed = false;
    setData(std::move(loading));

    std::optional<PaginatedResult<Enrollment>> page;
    try {
        page = co_await repository->getMyEnrollments(nextPage, pageSize);
    } catch (...) {
    }
    if (!mounted() || !state().isData()) {
        co_return;
    }
    EnrollmentListState next = *held();
    if (next.generation != generation) {
        // A refresh landed meanwhile; this page belongs to the list it replaced.
        co_return;
    }
    next.loadingMore = false;
    if (generation != generation_) {
        // A refresh is under way: drop the page, only end the old list's load-more.
        setData(std::move(next));
        co_return;
    }
    if (page) {
        next.items.append(page->items);
        next.meta = page->meta;
    } else {
        next.loadMoreFailed = true;
    }
    setData(std::move(next));
}

QCoro::Task<> EnrollmentListController::retry()
{
    if (const EnrollmentListState *current = held(); current && current->loadMoreFailed && state().isData()) {
        EnrollmentListState cleared = *current;
        cleared.loadMoreFailed = false;
        setData(std::move(cleared));
    }
    return loadMore();
}

} // namespace vardek::enrollments
