/*
 * Connects the paged-list base class to the search repository. A search passes it a fetch for page
 * one and a further read passes it a fetch taking a page number; the base class runs them and
 * lands the results.
 */
#include "features/search/application/search_result_list_controller.h"

#include "features/search/application/search_providers.h"

namespace vardek::search {

namespace {

QCoro::Task<SearchResultListState> fetchFirstPage(std::shared_ptr<SearchRepository> repository, QString query,
                                                  SearchResultType type)
{
    PaginatedResult<SearchResultItem> page = co_await repository->search(1, query, type);
    SearchResultListState first;
    first.items = std::move(page.items);
    first.meta = page.meta;
    co_return first;
}

} // namespace

QCoro::Task<SearchResultListState> SearchResultListController::build()
{
    co_return SearchResultListState::empty();
}

QCoro::Task<> SearchResultListController::search(QString text)
{
    // Kept for loadMore(), so later pages ask for the same trimmed text.
    query_ = text.trimmed();
    if (query_.isEmpty()) {
        landFirstPage(SearchResultListState::empty());
        co_return;
    }
    // Copies are captured, so a newer search changing query_ meanwhile cannot alter this request.
    auto fetch = [repository = ref().read(searchRepositoryProvider), query = query_, type = type_] {
        return fetchFirstPage(repository, query, type);
    };
    co_await readFirstPage(std::move(fetch));
}

QCoro::Task<> SearchResultListController::loadMore()
{
    auto fetch = [repository = ref().read(searchRepositoryProvider), query = query_, type = type_](int page) {
        return repository->search(page, query, type);
    };
    return readNextPage(std::move(fetch));
}

} // namespace vardek::search
