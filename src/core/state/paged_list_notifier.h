#pragma once

// What the paged lists (catalog, search results, enrolments, notifications) share: a notifier
// whose first pages and next pages land in the order of PageGenerations. A feature gives the
// reads; this class decides which answers land.
// - A refresh or a new query starts a generation; only the newest generation's first page lands,
//   as the list or as the error (the held list kept beside it). One that starts while the list is
//   an error shows loading until it lands.
// - A next page is read only while a list is held in the data state, it has a next page, no next
//   page is loading and the newest first page has settled, so one query's items never gain
//   another's pages.
// - A next page lands only while no newer generation has started: appended with its meta, or,
//   when it failed, the items kept and loadMoreFailed set. One overtaken by a first page that is
//   still on its way only ends the held list's loading flag.
//
// The list state S holds `items` (SharedList<Item>, core/state/shared_list.h, or QList<Item>), `meta` (PaginationMeta, or optional),
// `loadMoreFailed`, the loading flag (`isLoadingMore`, or the kit's `loadingMore`) and
// `copyWith(items, meta, loading, failed)` where items and meta keep their values when not given.

#include "core/network/page_generations.h"
#include "core/network/pagination.h"
#include "core/state/providers.h"

#include <exception>
#include <optional>
#include <utility>

namespace vardek::state {

namespace paged_detail {

inline const PaginationMeta &metaOf(const PaginationMeta &meta) { return meta; }
inline PaginationMeta metaOf(const std::optional<PaginationMeta> &meta) { return meta.value_or(PaginationMeta{}); }

template <typename S>
bool isLoadingMore(const S &list)
{
    if constexpr (requires { list.isLoadingMore; }) {
        return list.isLoadingMore;
    } else {
        return list.loadingMore;
    }
}

} // namespace paged_detail

template <typename S, typename Item>
class PagedListNotifier : public AsyncNotifier<S> {
public:
    // The newest generation: raised by every first page read after the build.
    int generation() const { return generations_.current(); }

protected:
    using Page = PaginatedResult<Item>;

    enum class WhileReading {
        // The held value stays as it is until the answer.
        keepValue,
        // The state becomes loading, with the held value kept inside it.
        showLoading,
    };

    // Starts a generation and lands what `fetch()` reads (a first page made into a list), or its
    // failure, unless a newer generation started meanwhile.
    template <typename Fetch>
    QCoro::Task<> readFirstPage(Fetch fetch, WhileReading whileReading = WhileReading::keepValue)
    {
        const auto self = this->keepAlive();
        if (!this->mounted()) {
            co_return;
        }
        const int generation = generations_.startFirstPage();
        // After an error the list always shows that it loads: the error it answers does not stay.
        if (whileReading == WhileReading::showLoading || this->state().isError()) {
            this->setState(this->state().asReloading());
        }
        AsyncValue<S> outcome;
        try {
            outcome = AsyncValue<S>::data(co_await fetch());
        } catch (...) {
            outcome = AsyncValue<S>::error(std::current_exception());
        }
        if (!this->mounted() || !generations_.settleFirstPage(generation)) {
            co_return;
        }
        if (outcome.isError()) {
            outcome = outcome.withPreviousValue(this->state());
        }
        this->setState(std::move(outcome));
    }

    // A first page that needs no request (a blank query): a new generation that lands at once.
    void landFirstPage(S list)
    {
        if (!this->mounted()) {
            return;
        }
        generations_.settleFirstPage(generations_.startFirstPage());
        this->setData(std::move(list));
    }

    // Appends the page after the held list's current page; `fetch(pageNumber)` reads it.
    template <typename Fetch>
    QCoro::Task<> readNextPage(Fetch fetch)
    {
        const auto self = this->keepAlive();
        if (!canReadNextPage()) {
            co_return;
        }
        const int generation = generations_.current();
        const S held = *this->state().valueOrNull();
        this->setData(held.copyWith(std::nullopt, std::nullopt, true, false));
        std::optional<Page> page;
        try {
            page = co_await fetch(paged_detail::metaOf(held.meta).currentPage + 1);
        } catch (...) {
        }
        if (!this->mounted() || !this->state().isData()) {
            co_return;
        }
        // What is held now: marks may have changed items while the page was read.
        const S now = *this->state().valueOrNull();
        if (!generations_.isCurrent(generation)) {
            if (generations_.isSettled(generation)) {
                // The newer first page is still on its way: the held list is no longer loading.
                this->setData(now.copyWith(std::nullopt, std::nullopt, false, now.loadMoreFailed));
            }
            co_return;
        }
        if (!page) {
            this->setData(now.copyWith(std::nullopt, std::nullopt, false, true));
            co_return;
        }
        // Lists that share their items between states (SharedList) append in place: a page costs
        // the page, however long the list.
        auto items = now.items;
        items.append(std::move(page->items));
        this->setData(now.copyWith(std::move(items), page->meta, false, false));
    }

    // Whether `generation` is still the newest (for answers other than pages, such as a mark).
    bool isCurrentGeneration(int generation) const { return generations_.isCurrent(generation); }

private:
    bool canReadNextPage() const
    {
        if (!this->mounted() || !this->state().isData() || !generations_.canLoadMore()) {
            return false;
        }
        const S &held = *this->state().valueOrNull();
        return paged_detail::metaOf(held.meta).hasMore() && !paged_detail::isLoadingMore(held);
    }

    PageGenerations generations_;
};

} // namespace vardek::state
