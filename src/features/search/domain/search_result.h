#pragma once

// One hit of the global search and the state of one result list.

#include "core/network/pagination.h"
#include "core/state/shared_list.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vardek::search {

class SearchResultType {
public:
    // In this order.
    enum Value { course, lesson };
    static constexpr std::array<Value, 2> values{course, lesson};

    constexpr SearchResultType(Value value = course) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "course", "lesson".
    QString wireValue() const { return value_ == course ? QStringLiteral("course") : QStringLiteral("lesson"); }

private:
    Value value_;
};

struct SearchResultItem {
    // course only for the exact text "course"; anything else, or no "type", is a lesson.
    SearchResultType type = SearchResultType::lesson;
    QString id;
    QString title;
    // May be empty.
    QString snippet;
    // The course a lesson hit belongs to.
    std::optional<QString> courseId;

    static SearchResultItem fromJson(const QJsonObject &json);

    friend bool operator==(const SearchResultItem &a, const SearchResultItem &b)
    {
        return a.type == b.type && a.id == b.id && a.title == b.title && a.snippet == b.snippet
            && a.courseId == b.courseId;
    }
};

struct SearchResultListState {
    SharedList<SearchResultItem> items;
    PaginationMeta meta;
    bool isLoadingMore = false;
    bool loadMoreFailed = false;

    // No items and no pages: what a list shows before its first query and for a blank one.
    static SearchResultListState empty()
    {
        SearchResultListState state;
        state.meta.itemsPerPage = 20;
        return state;
    }

    bool hasNextPage() const { return meta.currentPage < meta.totalPages; }

    SearchResultListState copyWith(std::optional<SharedList<SearchResultItem>> newItems,
                                   std::optional<PaginationMeta> newMeta, bool newIsLoadingMore,
                                   bool newLoadMoreFailed) const
    {
        return SearchResultListState{
            .items = newItems ? std::move(*newItems) : items,
            .meta = newMeta ? *newMeta : meta,
            .isLoadingMore = newIsLoadingMore,
            .loadMoreFailed = newLoadMoreFailed,
        };
    }

    friend bool operator==(const SearchResultListState &, const SearchResultListState &) = default;
};

} // namespace vardek::search
