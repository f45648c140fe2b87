#pragma once

// The paged, searchable catalog list of the Explore tab. A refresh or a new search starts a
// generation and only the newest one's first page lands; the held list stays on screen during a
// refresh (and, inside the loading state, during a new search). A next page is read only once
// the newest first page has settled, and is appended only if no newer generation started while
// it was read: a list never mixes pages of two reads or two searches.

#include "core/state/paged_list_notifier.h"
#include "features/catalog/domain/course_list_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace vardek::catalog {

class CatalogRepository;

class CourseListController : public state::PagedListNotifier<CourseListState, Course> {
public:
    // The first page of the whole catalog.
    QCoro::Task<CourseListState> build() override;

    // Reads page 1 again with the held list's search; the held list stays until the answer.
    QCoro::Task<> refresh();
    // Reads page 1 with the search (trimmed by the caller; none for the whole catalog).
    QCoro::Task<> applyFilters(std::optional<QString> search = std::nullopt);
    // Appends the next page. Nothing unless a list is held, it has a next page, no next page is
    // loading and no newer first page is pending. A failure keeps the items and sets
    // loadMoreFailed; an earlier failure does not block an explicit call.
    QCoro::Task<> loadMore();

private:
    // Page 1 with the search, as a new generation.
    QCoro::Task<> readList(std::optional<QString> search, WhileReading whileReading);
    static QCoro::Task<CourseListState> fetchFirstPage(std::shared_ptr<CatalogRepository> repository,
                                                       std::optional<QString> search);
};

} // namespace vardek::catalog
