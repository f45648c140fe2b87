#pragma once

// The administrators' course catalog: the paged list with its filters, and bulk publish and
// archive. Filters change at once; a reload of the first page lands only when no later reload
// started, and a next page only when no reload started after it. Nothing on screen changes
// while a reload runs: the list stays until the answer lands (data, or the error).

#include "core/network/pagination.h"
#include "core/state/paged_list_notifier.h"
#include "core/state/shared_list.h"
#include "features/administration/courses/domain/admin_course.h"
#include "features/administration/courses/domain/courses_tab_rules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::admin_courses {

struct AdminCourseListState {
    SharedList<AdminCourse> items{};
    PaginationMeta meta{};
    // The filters the list was loaded with.
    std::optional<QString> search{};
    std::optional<CourseStatus> status{};
    std::optional<QString> categoryId{};
    bool isLoadingMore = false;
    // The last next page failed (not shown; the next scroll near the end tries again).
    bool loadMoreFailed = false;

    bool hasNextPage() const { return meta.currentPage < meta.totalPages; }

    // Items and meta keep their values when not given; the filters are always copied.
    AdminCourseListState copyWith(std::optional<SharedList<AdminCourse>> newItems, std::optional<PaginationMeta> newMeta,
                                  bool newIsLoadingMore, bool newLoadMoreFailed = false) const
    {
        return AdminCourseListState{
            .items = newItems ? std::move(*newItems) : items,
            .meta = newMeta ? *newMeta : meta,
            .search = search,
            .status = status,
            .categoryId = categoryId,
            .isLoadingMore = newIsLoadingMore,
            .loadMoreFailed = newLoadMoreFailed,
        };
    }

    friend bool operator==(const AdminCourseListState &, const AdminCourseListState &) = default;
};

// What a bulk publish or archive did.
struct BulkResult {
    int failed = 0;
    int succeeded = 0;
    // Each course that failed, in the order sent: its title as the list shows it (its id when
    // the list does not hold it) and the failure's message.
    QList<BulkFailure> failures{};

    friend bool operator==(const BulkResult &, const BulkResult &) = default;
};

class AdminCourseListController : public state::PagedListNotifier<AdminCourseListState, AdminCourse> {
public:
    // The first page with the current filters (none when created).
    QCoro::Task<AdminCourseListState> build() override;

    // Each stores its filter (none clears it) and reloads the first page; the other filters stay.
    QCoro::Task<> setSearch(std::optional<QString> search);
    QCoro::Task<> setStatus(std::optional<CourseStatus> status);
    QCoro::Task<> setCategoryId(std::optional<QString> categoryId);
    // Reads the first page again with the current filters.
    QCoro::Task<> reload();
    // Appends the next page, if there is one and none is loading.
    QCoro::Task<> loadMore();
    // One request per id, in order; a failure (any error) is counted and the walk goes on. After
    // the last id, the first page is read again once.
    QCoro::Task<BulkResult> publishMany(QStringList ids);
    QCoro::Task<BulkResult> archiveMany(QStringList ids);

    const std::optional<QString> &search() const { return search_; }
    const std::optional<CourseStatus> &status() const { return status_; }
    const std::optional<QString> &categoryId() const { return categoryId_; }

private:
    QCoro::Task<> reloadFirstPage();
    QCoro::Task<BulkResult> walk(QStringList ids, bool publish);

    std::optional<QString> search_{};
    std::optional<CourseStatus> status_{};
    std::optional<QString> categoryId_{};
};

} // namespace vardek::admin_courses
