#pragma once

// The Explore tab: the published catalog page by page, with a debounced search. The list lives
// in courseListControllerProvider, so leaving and re-entering the tab keeps it, its search and
// (within this kept view) its scroll position.
//
// Layout: the app bar; then the list's state: placeholders on the first load, the error view
// ("Retry" refreshes) on a failed load, refresh or search, else one scrolling column centred
// within the stable content width: the header ("Explore", "Find something to learn.", the search
// line and, with a query, "Clear"), the count line, and the courses (4 columns from 1240 px of
// list width, 3 from 900, 2 from 600, else rows) or the empty view. Near the end of the list the
// next page is read; after a failed next page only "Couldn't load more. Retry" reads it again.
// A new search or a refresh keeps the previous list on screen until its answer arrives.

#include "core/state/container.h"
#include "features/catalog/domain/course_list_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace vardek {
class AppLineSearch;
class AppPageAppBar;
class AppPageHeader;
class AppQuietLink;
class AsyncValueViewBase;
class EmptyStateView;
class SkeletonList;
class TimerHandle;
} // namespace vardek

namespace vardek::catalog {

class CourseListController;
class CourseListTile;

class CatalogScreen : public QWidget {
    Q_OBJECT
public:
    explicit CatalogScreen(state::Container &container, QWidget *parent = nullptr);
    ~CatalogScreen() override;

    // The trimmed text of the search line.
    QString currentQuery() const { return query_; }

    AppPageAppBar *appBar() const { return appBar_; }
    AsyncValueViewBase *body() const { return body_; }
    QScrollArea *scrollArea() const { return scroll_; }
    AppLineSearch *searchLine() const { return search_; }
    AppQuietLink *clearLink() const { return clear_; }
    QLabel *countLabel() const { return count_; }
    CourseListTile *results() const { return results_; }
    EmptyStateView *emptyView() const { return empty_; }
    SkeletonList *loadingMoreView() const { return loadingMore_; }
    QPushButton *retryMoreButton() const { return retryMore_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CourseListController &controller();
    void show(const CourseListState &list);
    void onSearchChanged(const QString &text);
    void clearSearch();
    void onScroll();
    void updateColumns();

    state::Container &container_;
    QString query_;
    std::unique_ptr<TimerHandle> debounce_;
    std::optional<CourseListState> shown_;

    AppPageAppBar *appBar_;
    AsyncValueViewBase *body_;
    QScrollArea *scroll_;
    AppPageHeader *header_;
    AppLineSearch *search_;
    AppQuietLink *clear_;
    QLabel *count_;
    CourseListTile *results_;
    QWidget *footer_;
    SkeletonList *loadingMore_;
    QPushButton *retryMore_;
    EmptyStateView *empty_;
    QSpacerItem *tail_;
};

} // namespace vardek::catalog
