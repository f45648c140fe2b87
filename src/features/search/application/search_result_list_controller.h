#pragma once

// One result list of the global search (courses or lessons). Every search starts a generation
// and only the newest one's answer lands; the previous results stay on screen meanwhile (no
// loading state). A next page is read only once the newest query's first page has settled and
// is appended only if no newer search started while it was read, so one query's items never
// gain another query's pages.

#include "core/state/paged_list_notifier.h"
#include "features/search/domain/search_result.h"

#include <QString>

namespace vardek::search {

class SearchResultListController : public state::PagedListNotifier<SearchResultListState, SearchResultItem> {
public:
    explicit SearchResultListController(SearchResultType type) : type_(type) {}

    // The empty state; nothing is requested.
    QCoro::Task<SearchResultListState> build() override;

    // Searches for the trimmed text; a blank one gives the empty state at once, without a request.
    QCoro::Task<> search(QString text);
    // Appends the next page of the current query. Nothing unless a value is held, it has a next
    // page (a blank query's empty state has none), no next page is loading and the query's first
    // page has settled.
    QCoro::Task<> loadMore();

    SearchResultType type() const { return type_; }
    const QString &query() const { return query_; }

private:
    SearchResultType type_;
    QString query_;
};

class CourseSearchController final : public SearchResultListController {
public:
    CourseSearchController() : SearchResultListController(SearchResultType::course) {}
};

class LessonSearchController final : public SearchResultListController {
public:
    LessonSearchController() : SearchResultListController(SearchResultType::lesson) {}
};

} // namespace vardek::search
