#pragma once

// PaginatedListView: the list of the paged screens. Model/view: the owner's item model gives one
// row per item and its delegate draws them; the view adds an optional header above the items, a
// footer under them and a separator between every two of these rows, pads the whole list (16 on
// every side by default) and scrolls it by pixels.
//
// Near the end it asks the owner for the next page: on every change of the scroll position at or
// past the maximum scroll extent minus 240 px, unless there are no more pages, one is loading, or
// the last request failed. The footer shows a placeholder bar while more pages exist and the
// button "Couldn't load more. Retry" after a failure. Without items it shows an EmptyStateView
// (no header) instead.
//
//   list->setModel(&model);                 // a PagedItemsModel<T> or any list model
//   list->setItemDelegate(new CourseRowDelegate(list));
//   list->setEmptyState(tr("No courses yet"), tr("Courses you enrol in appear here."));
//   connect(list, &PaginatedListView::loadMoreRequested, this, [this] { controller().loadMore(); });
//   connect(list, &PaginatedListView::retryRequested, this, [this] { controller().retry(); });
//   showPagedState(*list, model, state);     // on every new state

#include "core/state/paginated_list_controller.h"
#include "core/widgets/lists/paginated_list_rules.h"

#include <QListView>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QPainter;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace vardek {

class EmptyStateView;
class PagedRowDelegate;
class PagedRowsModel;
class SkeletonBox;

// A separator between two rows of a paged list: its height and, optionally, what it draws.
struct ListSeparator {
    int height = PaginatedListMetrics::defaultSeparator;
    std::function<void(QPainter &painter, const QRect &rect)> paint;
};

class PaginatedListView : public QWidget {
    Q_OBJECT
public:
    // The separator after row `index` of the list (header and footer counted); none: a 12 px gap.
    using SeparatorBuilder = std::function<std::optional<ListSeparator>(int index)>;

    explicit PaginatedListView(QWidget *parent = nullptr);

    // The items, one row each (not owned).
    void setModel(QAbstractItemModel *items);
    QAbstractItemModel *model() const;
    // Draws and sizes the item rows; it receives the items model's indexes and the row's content
    // rectangle (padding and separator excluded). Not owned.
    void setItemDelegate(QAbstractItemDelegate *delegate);

    // What the owner reports on every change.
    void setPaging(bool hasMore, bool isLoadingMore, bool loadMoreFailed);
    bool hasMore() const { return hasMore_; }
    bool isLoadingMore() const { return loadingMore_; }
    bool loadMoreFailed() const { return loadMoreFailed_; }

    // The empty state's texts, illustration and action (owned by the view).
    void setEmptyState(const QString &title, const QString &message, const QString &illustration = {},
                       QWidget *emptyAction = nullptr);
    EmptyStateView *emptyView() const { return empty_; }

    // Padding of the list (16 on every side by default).
    void setPadding(const QMargins &padding);
    QMargins padding() const { return padding_; }
    void setSeparatorBuilder(SeparatorBuilder builder);
    // The first row, above the items (owned by the view); null removes it.
    void setHeader(QWidget *header);
    QWidget *header() const;

    // Whether the empty state is shown (there are no items).
    bool isShowingEmptyState() const;
    QListView *listView() const { return list_; }
    PagedFooter footer() const { return pagedFooter(hasMore_, loadMoreFailed_); }
    // The footer's retry button (shown after a failure).
    QPushButton *retryButton() const;

    // The content rectangle of an item row in list-viewport coordinates.
    QRect itemRect(int row) const;

signals:
    // An item was clicked or chosen with Enter/Return (its row in the items model).
    void itemActivated(int row);
    // Asks the owner for the next page (scrolled near the end while more pages exist).
    void loadMoreRequested();
    // "Couldn't load more. Retry" was pressed; with nothing connected here it asks for the next
    // page (loadMoreRequested) instead.
    void retryRequested();

protected:
    // A new font or style measures every item again.
    void changeEvent(QEvent *event) override;

private:
    void scrolled(int position);
    void updateEmpty();
    // The header's and footer's frames, then every row measured and placed again.
    void relayoutRows();
    // The header's and footer's widgets in their frames, and which of the footer's shows.
    void updateSlots();

    PagedRowsModel *rows_;
    PagedRowDelegate *rowDelegate_;
    QListView *list_;
    QScrollArea *emptyScroll_;
    EmptyStateView *empty_;
    QStackedLayout *stack_;
    QWidget *headerSlot_ = nullptr;
    QWidget *footerSlot_;
    QPushButton *retry_;
    SkeletonBox *footerSkeleton_;
    QMargins padding_;

    bool hasMore_ = false;
    bool loadingMore_ = false;
    bool loadMoreFailed_ = false;
};

// Shows a controller's state: the items in the model and the paging flags in the view.
template <typename T>
void showPagedState(PaginatedListView &view, PagedItemsModel<T> &model, const PagedListState<T> &state)
{
    model.setItems(state.items);
    view.setPaging(state.hasMore(), state.loadingMore, state.loadMoreFailed);
}

} // namespace vardek
