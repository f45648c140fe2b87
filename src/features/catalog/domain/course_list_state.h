#pragma once

#include "core/network/pagination.h"
#include "core/state/shared_list.h"
#include "features/catalog/domain/course.h"

#include <QList>
#include <QString>

#include <optional>

namespace vardek::catalog {

// The catalog list: the courses read so far (pages appended in page order), the meta of the last
// page, the state of its tail and the search it was read with (none: the whole catalog).
struct CourseListState {
    SharedList<Course> items;
    PaginationMeta meta;
    bool isLoadingMore = false;
    bool loadMoreFailed = false;
    std::optional<QString> search;

    bool hasNextPage() const { return meta.currentPage < meta.totalPages; }

    // Items and meta keep their values when not given; the search never changes.
    CourseListState copyWith(std::optional<SharedList<Course>> newItems, std::optional<PaginationMeta> newMeta,
                             bool newIsLoadingMore, bool newLoadMoreFailed) const
    {
        return CourseListState{
            .items = newItems ? std::move(*newItems) : items,
            .meta = newMeta ? *newMeta : meta,
            .isLoadingMore = newIsLoadingMore,
            .loadMoreFailed = newLoadMoreFailed,
            .search = search,
        };
    }

    friend bool operator==(const CourseListState &, const CourseListState &) = default;
};

} // namespace vardek::catalog
