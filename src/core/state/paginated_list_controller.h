#pragma once

// What a paged list's owner keeps and offers. The controllers of the paged screens (catalog,
// enrolments, search, notifications, rosters) hold a PagedListState and implement
// PagedListController; a screen shows the state in a PaginatedListView through a PagedItemsModel:
//
//   state::bind(this, container, enrollmentListControllerProvider, [this](const PagedListState<Enrollment> &s) {
//       showPagedState(*list_, model_, s);
//   });
//   connect(list_, &PaginatedListView::loadMoreRequested, this, [this] { controller().loadMore(); });
//   connect(list_, &PaginatedListView::retryRequested, this, [this] { controller().retry(); });
//
// The rules a controller follows (state::PagedListNotifier, core/state/paged_list_notifier.h,
// applies them): a refresh or a new query starts a new generation and only its answer is applied,
// while the held items stay on screen; loadMore asks for page currentPage + 1 only while
// currentPage is below totalPages and no load-more runs; it appends on success, and on failure
// keeps the items and sets loadMoreFailed, after which the view asks again only through retry.

#include "core/network/pagination.h"
#include "core/state/shared_list.h"

#include <QAbstractListModel>
#include <QList>

#include <concepts>
#include <functional>
#include <optional>

namespace vardek {

template <typename T>
struct PagedListState {
    // Shared between the states made from one another; a next page appends in place.
    SharedList<T> items;
    // None until the first page has arrived.
    std::optional<PaginationMeta> meta;
    bool loadingMore = false;
    bool loadMoreFailed = false;

    // A first page as it came: its items and meta, both flags false.
    static PagedListState fromPage(PaginatedResult<T> page)
    {
        return PagedListState{.items = std::move(page.items), .meta = page.meta};
    }

    bool hasMore() const { return meta && meta->hasMore(); }

    // Items and meta keep their values when not given; both flags are always given.
    PagedListState copyWith(std::optional<SharedList<T>> newItems, std::optional<PaginationMeta> newMeta,
                            bool newLoadingMore, bool newLoadMoreFailed) const
    {
        return PagedListState{
            .items = newItems ? std::move(*newItems) : items,
            .meta = newMeta ? newMeta : meta,
            .loadingMore = newLoadingMore,
            .loadMoreFailed = newLoadMoreFailed,
        };
    }

    friend bool operator==(const PagedListState &, const PagedListState &) = default;
};

// The operations a paged list's view calls.
class PagedListActions {
public:
    virtual ~PagedListActions() = default;
    // Asks for the next page (ignored while one loads, after a failure or without more pages).
    virtual void loadMore() = 0;
    // Clears a load-more failure and asks for the next page again.
    virtual void retry() = 0;
};

template <typename T>
class PagedListController : public PagedListActions {
public:
    virtual const PagedListState<T> &pagedState() const = 0;
};

// The items of a paged list as a list model, one row per item. setItems appends rows when the new
// list continues the old one (a next page), updates rows changed in place, and otherwise resets.
// The display role (and any other) comes from the data function; delegates read the item itself
// with item(row).
template <typename T>
class PagedItemsModel : public QAbstractListModel {
public:
    using DataFunction = std::function<QVariant(const T &item, int role)>;

    explicit PagedItemsModel(DataFunction data = {}, QObject *parent = nullptr)
        : QAbstractListModel(parent), data_(std::move(data))
    {
    }

    const SharedList<T> &items() const { return items_; }
    const T &item(int row) const { return items_.at(row); }

    void setItems(const SharedList<T> &items)
    {
        if (items.continues(items_)) {
            // A list grown from the held one (a next page): no item needs comparing.
            if (items.size() > items_.size()) {
                beginInsertRows({}, int(items_.size()), int(items.size()) - 1);
                items_ = items;
                endInsertRows();
            }
            return;
        }
        if constexpr (std::equality_comparable<T>) {
            const qsizetype common = commonPrefix(items);
            if (common == items_.size() && items.size() > items_.size()) {
                beginInsertRows({}, int(items_.size()), int(items.size()) - 1);
                items_ = items;
                endInsertRows();
                return;
            }
            if (items.size() == items_.size()) {
                if (common < items_.size()) {
                    items_ = items;
                    emit dataChanged(index(int(common)), index(int(items_.size()) - 1));
                }
                return;
            }
        }
        beginResetModel();
        items_ = items;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(items_.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!data_ || !index.isValid() || index.row() >= items_.size()) {
            return {};
        }
        return data_(items_.at(index.row()), role);
    }

private:
    qsizetype commonPrefix(const SharedList<T> &items) const
    {
        qsizetype i = 0;
        while (i < items.size() && i < items_.size() && items.at(i) == items_.at(i)) {
            ++i;
        }
        return i;
    }

    DataFunction data_;
    SharedList<T> items_;
};

} // namespace vardek
