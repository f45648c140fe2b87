#include "features/catalog/application/course_list_controller.h"

#include "features/catalog/application/catalog_providers.h"

namespace vardek::catalog {

QCoro::Task<CourseListState> CourseListController::fetchPage(std::shared_ptr<CatalogRepository> repository,
                                                             std::optional<QString> search)
{
    PaginatedResult<Course> page = co_await repository->searchCourses(1, search);
    CourseListState list;
    list.items = std::move(page.items);
    list.meta = page.meta;
    list.search = std::move(search);
    co_return list;
}

QCoro::Task<CourseListState> CourseListController::build()
{
    return fetchPage(ref().read(catalogRepositoryProvider), std::nullopt);
}

QCoro::Task<> CourseListController::refresh()
{
    const CourseListState *held = state().valueOrNull();
    return readFirstPage(held ? held->search : std::nullopt, false);
}

QCoro::Task<> CourseListController::applyFilters(std::optional<QString> search)
{
    return readFirstPage(std::move(search), true);
}

QCoro::Task<> CourseListController::readFirstPage(std::optional<QString> search, bool showLoading)
{
    const auto self = keepAlive();
    const int generation = generations_.startFirstPage();
    auto repository = ref().read(catalogRepositoryProvider);
    if (showLoading) {
        // The loading state keeps the held list, which the view goes on showing.
        setState(state().asReloading());
    }
    state::AsyncValue<CourseListState> outcome;
    try {
        outcome = state::AsyncValue<CourseListState>::data(co_await fetchPage(repository, search));
    } catch (...) {
        outcome = state::AsyncValue<CourseListState>::error(std::current_exception());
    }
    if (!mounted() || !generations_.settleFirstPage(generation)) {
        co_return;
    }
    if (outcome.isError()) {
        outcome = outcome.withPreviousValue(state());
    }
    setState(std::move(outcome));
}

QCoro::Task<> CourseListController::loadMore()
{
    const auto self = keepAlive();
    const CourseListState *current = state().valueOrNull();
    if (!current || !current->hasNextPage() || current->isLoadingMore || !generations_.canLoadMore()) {
        co_return;
    }
    const CourseListState held = *current;
    const int generation = generations_.current();
    auto repository = ref().read(catalogRepositoryProvider);
    setData(held.copyWith(std::nullopt, std::nullopt, true, false));
    try {
        PaginatedResult<Course> page = co_await repository->searchCourses(held.meta.currentPage + 1, held.search);
        if (!mounted() || !generations_.isCurrent(generation)) {
            co_return;
        }
        QList<Course> items = held.items;
        items.append(page.items);
        setData(held.copyWith(std::move(items), page.meta, false, false));
    } catch (...) {
        if (!mounted() || !generations_.isCurrent(generation)) {
            co_return;
        }
        setData(held.copyWith(std::nullopt, std::nullopt, false, true));
    }
}

} // namespace vardek::catalog
