#include "features/search/application/search_result_list_controller.h"

#include "features/search/application/search_providers.h"

namespace vardek::search {

QCoro::Task<SearchResultListState> SearchResultListController::build()
{
    co_return SearchResultListState::empty();
}

QCoro::Task<> SearchResultListController::search(QString text)
{
    const auto self = keepAlive();
    const int generation = generations_.startFirstPage();
    query_ = text.trimmed();
    if (query_.isEmpty()) {
        generations_.settleFirstPage(generation);
        setData(SearchResultListState::empty());
        co_return;
    }
    auto repository = ref().read(searchRepositoryProvider);
    state::AsyncValue<SearchResultListState> outcome;
    try {
        PaginatedResult<SearchResultItem> page = co_await repository->search(1, query_, type_);
        SearchResultListState first;
        first.items = std::move(page.items);
        first.meta = page.meta;
        outcome = state::AsyncValue<SearchResultListState>::data(std::move(first));
    } catch (...) {
        outcome = state::AsyncValue<SearchResultListState>::error(std::current_exception());
    }
    if (!mounted() || !generations_.settleFirstPage(generation)) {
        co_return;
    }
    setState(std::move(outcome));
}

QCoro::Task<> SearchResultListController::loadMore()
{
    const auto self = keepAlive();
    const SearchResultListState *current = state().valueOrNull();
    if (!current || !current->hasNextPage() || current->isLoadingMore || query_.isEmpty()
        || !generations_.canLoadMore()) {
        co_return;
    }
    const SearchResultListState held = *current;
    const int generation = generations_.current();
    auto repository = ref().read(searchRepositoryProvider);
    setData(held.copyWith(std::nullopt, std::nullopt, true, false));
    try {
        PaginatedResult<SearchResultItem> page = co_await repository->search(held.meta.currentPage + 1, query_, type_);
        if (!mounted() || !generations_.isCurrent(generation)) {
            co_return;
        }
        QList<SearchResultItem> items = held.items;
        items.append(page.items);
        setData(held.copyWith(std::move(items), page.meta, false, false));
    } catch (...) {
        if (!mounted() || !generations_.isCurrent(generation)) {
            co_return;
        }
        setData(held.copyWith(std::nullopt, std::nullopt, false, true));
    }
}

} // namespace vardek::search
