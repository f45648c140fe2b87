/*
 * Reads the pages of the course list. build, refresh and applyFilters all end in fetchFirstPage,
 * which makes a new state from page 1 and its search; loadMore supplies the bare page result
 * instead. The inherited readFirstPage and readNextPage receive these reads as closures. The
 * search is kept in the state, so refresh and loadMore can repeat it.
 */
#include "features/catalog/application/course_list_controller.h"

#include "features/catalog/application/catalog_providers.h"

namespace vardek::catalog {

QCoro::Task<CourseListState> CourseListController::fetchFirstPage(std::shared_ptr<CatalogRepository> repository,
                                                                  std::optional<QString> search)
{
    // Passed as a copy, because the search is still needed for the state after the answer.
    PaginatedResult<Course> page = co_await repository->searchCourses(1, search);
    CourseListState list;
    list.items = std::move(page.items);
    list.meta = page.meta;
    list.search = std::move(search);
    co_return list;
}

QCoro::Task<CourseListState> CourseListController::build()
{
    return fetchFirstPage(ref().read(catalogRepositoryProvider), std::nullopt);
}

QCoro::Task<> CourseListController::refresh()
{
    const CourseListState *held = state().valueOrNull();
    return readList(held ? held->search : std::nullopt, WhileReading::keepValue);
}

QCoro::Task<> CourseListController::applyFilters(std::optional<QString> search)
{
    // The loading state keeps the held list, which the view goes on showing.
    return readList(std::move(search), WhileReading::showLoading);
}

QCoro::Task<> CourseListController::readList(std::optional<QString> search, WhileReading whileReading)
{
    // The closure owns its repository and search, so it does not depend on this call's parameters
    // staying alive.
    auto fetch = [repository = ref().read(catalogRepositoryProvider), search = std::move(search)] {
        return fetchFirstPage(repository, search);
    };
    return readFirstPage(std::move(fetch), whileReading);
}

QCoro::Task<> CourseListController::loadMore()
{
    // The search is copied out now, so the read does not hold on to a state that may be replaced
    // meanwhile.
    const CourseListState *held = state().valueOrNull();
    auto fetch = [repository = ref().read(catalogRepositoryProvider),
                  search = held ? held->search : std::nullopt](int page) {
        return repository->searchCourses(page, search);
    };
    return readNextPage(std::move(fetch));
}

} // namespace vardek::catalog
