/*
 * Shows the owner's items as rows of one list view, framed by an optional header row and a
 * permanent footer row, and swaps in an empty state when there are no items. A row model forwards
 * the owner's model signals with row numbers shifted past the header, and a delegate adds padding
 * and separators around what the owner's delegate measures and paints. Item heights are cached by
 * the owner's row number, so changes to the rows must reach the cache before the view hears of
 * them. Scrolling near the end asks the owner for a page, and the owner reports progress back
 * through setPaging().
 */
#include "core/widgets/lists/paginated_list_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_sizing.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/lists/keyboard_list_view.h"

#include <QEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace vardek {

// The content heights of the item rows measured at one width, by the owner's row. A layout of
// the whole list (every page appended) then asks the owner's delegate only for the rows it has
// not measured: the new page, and rows whose data changed.
class PagedRowHeights {
public:
    // A miss covers three cases: another width than the cached one, a row past the end of the
    // vector, and a row marked unknown. The caller then measures and calls store().
    std::optional<int> find(int row, int width) const
    {
        if (width != width_ || row < 0 || row >= int(heights_.size()) || heights_[size_t(row)] < 0) {
            return std::nullopt;
        }
        return heights_[size_t(row)];
    }

    void store(int row, int width, int height)
    {
        if (row < 0) {
            return;
        }
        // The cache serves one width at a time, because wrapped text gives other heights at
        // another width. Storing row 3 at width 380 after a layout at 400 drops the old heights
        // and leaves rows 0 to 2 unknown.
        if (width != width_) {
            heights_.clear();
            width_ = width;
        }
        if (row >= int(heights_.size())) {
            heights_.resize(size_t(row) + 1, unknown);
        }
        heights_[size_t(row)] = height;
    }

    void inserted(int first, int count)
    {
        // Measured heights behind the insertion move down with their rows: two rows inserted at 5
        // turn the old entry 5 into entry 7. A page appended at or past the end of the vector
        // needs no entries yet, since find() treats those rows as unmeasured.
        if (first < int(heights_.size())) {
            heights_.insert(heights_.begin() + first, size_t(count), unknown);
        }
    }

    void removed(int first, int count)
    {
        // The vector may be shorter than the model, so the range is cut to what is cached. With 10
        // entries, removing 5 rows from row 8 erases entries 8 and 9.
        const int end = std::min(first + count, int(heights_.size()));
        if (first < end) {
            heights_.erase(heights_.begin() + first, heights_.begin() + end);
        }
    }

    void changed(int first, int last)
    {
        for (int row = std::max(0, first); row <= last && row < int(heights_.size()); ++row) {
            heights_[size_t(row)] = unknown;
        }
    }

    void clear() { heights_.clear(); }

private:
    static constexpr int unknown = -1;
    std::vector<int> heights_;
    int width_ = -1;
};

// The rows of the list: the optional header, one row per item of the owner's model, the footer.
class PagedRowsModel : public QAbstractListModel {
public:
    enum class Kind { header, item, footer };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the owner's model without a model reset, so the header and footer rows keep their
    // widgets. The old connections go first, so that a late signal from the previous model can't
    // change the row count. It also runs with null when the source is destroyed.
    void setSource(QAbstractItemModel *source)
    {
        for (const QMetaObject::Connection &connection : connections_) {
            disconnect(connection);
        }
        connections_.clear();
        // The rows are removed by the stored count items_, without asking the source, which may
        // already be in its destructor here.
        removeAllItems();
        heights_.clear();
        source_ = source;
        if (!source_) {
            return;
        }
        // The offset is read when a signal arrives, not when the lambda is made, so a header added
        // later is counted. With a header, source row 3 is list row 4.
        const auto mapped = [this](int row) { return row + offset(); };
        connections_ = {
            connect(source_, &QAbstractItemModel::rowsAboutToBeInserted, this,
                    [this, mapped](const QModelIndex &parent, int first, int last) {
                        // Rows below a valid parent belong to a tree level that this flat list
                        // doesn't show. The matching end handler makes the same test, which keeps
                        // the begin and end calls paired.
                        if (!parent.isValid()) {
                            beginInsertRows({}, mapped(first), mapped(last));
                        }
                    }),
            connect(source_, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &parent, int first, int last) {
                        if (!parent.isValid()) {
                            // The count changes between beginInsertRows() and endInsertRows(), as
                            // Qt requires of a model. The cache shifts before endInsertRows() too,
                            // because that call notifies the view, which may ask for sizes at once
                            // and would otherwise read heights of the wrong rows.
                            items_ += last - first + 1;
                            heights_.inserted(first, last - first + 1);
                            endInsertRows();
                        }
                    }),
            connect(source_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this, mapped](const QModelIndex &parent, int first, int last) {
                        if (!parent.isValid()) {
                            beginRemoveRows({}, mapped(first), mapped(last));
                        }
                    }),
            connect(source_, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex &parent, int first, int last) {
                        if (!parent.isValid()) {
                            items_ -= last - first + 1;
                            heights_.removed(first, last - first + 1);
                            endRemoveRows();
                        }
                    }),
            connect(source_, &QAbstractItemModel::dataChanged, this,
                    [this, mapped](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                        if (!topLeft.parent().isValid()) {
                            // The stale heights are dropped before the signal goes out, so a view
                            // that measures in response asks the owner's delegate again.
                            heights_.changed(topLeft.row(), bottomRight.row());
                            emit dataChanged(index(mapped(topLeft.row())), index(mapped(bottomRight.row())));
                        }
                    }),
            // A reset removes and inserts the item rows only: the header and the footer stay.
            connect(source_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { removeAllItems(); }),
            connect(source_, &QAbstractItemModel::modelReset, this, [this] { insertAllItems(); }),
            connect(source_, &QAbstractItemModel::layoutChanged, this, [this] { itemsChanged(); }),
            connect(source_, &QAbstractItemModel::rowsMoved, this, [this] { itemsChanged(); }),
            connect(source_, &QObject::destroyed, this, [this] { setSource(nullptr); }),
        };
        insertAllItems();
    }

    QAbstractItemModel *source() const { return source_; }

    // Inserting or removing row 0 shifts all item rows by one, while the cached heights stay valid
    // because they are keyed by the owner's row. The early return avoids announcing a second
    // header or removing one that isn't there.
    void setHasHeader(bool has)
    {
        if (has == header_) {
            return;
        }
        if (has) {
            beginInsertRows({}, 0, 0);
            header_ = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, 0, 0);
            header_ = false;
            endRemoveRows();
        }
    }

    bool hasHeader() const { return header_; }
    // The measured content heights of the items (kept in step with the owner's rows).
    PagedRowHeights &heights() { return heights_; }
    int itemCount() const { return items_; }
    int offset() const { return header_ ? 1 : 0; }
    // The footer row exists even without a source, so rowCount() is at least 1. With a header and
    // 20 items, the footer is row 21 of 22 rows.
    int footerRow() const { return offset() + items_; }

    Kind kind(int row) const
    {
        if (header_ && row == 0) {
            return Kind::header;
        }
        return row == footerRow() ? Kind::footer : Kind::item;
    }

    // Translates a list row into the owner's index. The header and footer give an invalid index,
    // which callers use as the test for "not an item".
    QModelIndex sourceIndex(int row) const
    {
        return source_ && kind(row) == Kind::item ? source_->index(row - offset(), 0) : QModelIndex();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : footerRow() + 1; }

    // The list view asks for every row's index on every layout: no virtual calls to check one.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override
    {
        return row >= 0 && row <= footerRow() && column == 0 && !parent.isValid() ? createIndex(row, column) : QModelIndex();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QModelIndex source = sourceIndex(index.row());
        return source.isValid() ? source.data(role) : QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Only items can become current; the header and footer hold their own widgets.
        return kind(index.row()) == Kind::item ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    }

private:
    void removeAllItems()
    {
        // Without items the range would end before it starts, which beginRemoveRows() doesn't
        // accept. With a header and 3 items it is rows 1 to 3.
        if (items_ > 0) {
            beginRemoveRows({}, offset(), offset() + items_ - 1);
            items_ = 0;
            endRemoveRows();
        }
    }

    void insertAllItems()
    {
        heights_.clear();
        const int count = source_ ? source_->rowCount() : 0;
        if (count > 0) {
            beginInsertRows({}, offset(), offset() + count - 1);
            items_ = count;
            endInsertRows();
        }
    }

    // After a move or a new sort order the old heights can't be matched to rows, so the whole
    // cache goes. The item rows are then announced as changed in place instead of being removed
    // and inserted.
    void itemsChanged()
    {
        heights_.clear();
        if (items_ > 0) {
            emit dataChanged(index(offset()), index(offset() + items_ - 1));
        }
    }

    QPointer<QAbstractItemModel> source_;
    QList<QMetaObject::Connection> connections_;
    PagedRowHeights heights_;
    bool header_ = false;
    int items_ = 0;
};

namespace {

// The widget of the header or footer row: its content inside the list's padding, and the
// separator under it.
class RowSlot : public QWidget {
public:
    explicit RowSlot(QWidget *content) : content_(content)
    {
        content_->setParent(this);
        // QWidget::setParent() hides the widget, so it has to be shown again.
        content_->show();
    }

    QWidget *content() const { return content_; }

    void setFrame(const QMargins &margins, std::optional<ListSeparator> separator)
    {
        margins_ = margins;
        separator_ = std::move(separator);
        // Margins can change while the slot keeps its size, and Qt sends no resize event then. The
        // handler ignores its argument, so a null event does for placing the content.
        resizeEvent(nullptr);
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { content_->setGeometry(rect().marginsRemoved(margins_)); }

    void paintEvent(QPaintEvent *) override
    {
        if (separator_ && separator_->paint) {
            QPainter painter(this);
            const QRect content = rect().marginsRemoved(margins_);
            // QRect::bottom() is the last row of pixels inside the rectangle, so the separator
            // starts one below it, in the space that the bottom margin reserves.
            separator_->paint(painter, QRect(content.left(), content.bottom() + 1, content.width(), separator_->height));
        }
    }

private:
    QWidget *content_;
    QMargins margins_;
    std::optional<ListSeparator> separator_;
};

} // namespace

// Sizes every row (content, the list's padding on the first and last rows, the separator after
// every row but the last) and draws item rows through the owner's delegate.
class PagedRowDelegate : public QStyledItemDelegate {
public:
    using ContentHeight = std::function<int(PagedRowsModel::Kind kind, int width)>;

    PagedRowDelegate(PagedRowsModel *rows, ContentHeight slotHeight, QObject *parent)
        : QStyledItemDelegate(parent), rows_(rows), slotHeight_(std::move(slotHeight))
    {
    }

    QAbstractItemDelegate *itemDelegate() const { return item_; }
    // The delegate is held by a QPointer and isn't owned; once it is gone, measuring and painting
    // fall back to QStyledItemDelegate. The cache is cleared because its heights came from the
    // previous delegate.
    void setItemDelegate(QAbstractItemDelegate *delegate)
    {
        if (item_) {
            disconnect(item_, nullptr, this, nullptr);
        }
        item_ = delegate;
        rows_->heights().clear();
        if (item_) {
            connect(item_, &QAbstractItemDelegate::sizeHintChanged, this, [this](const QModelIndex &) {
                // The incoming index belongs to the owner's model and means nothing to the list's
                // model, so an invalid index is passed on and stands for all rows.
                emit sizeHintChanged(QModelIndex());
            });
        }
    }

    void setPadding(const QMargins &padding) { padding_ = padding; }
    void setSeparatorBuilder(PaginatedListView::SeparatorBuilder builder) { separatorBuilder_ = std::move(builder); }

    // The separator after `row`; none after the last row.
    std::optional<ListSeparator> separatorAfter(int row) const
    {
        // The last row is the footer, so the last item still gets a separator below it. The
        // builder receives list rows, in which a header counts as row 0, and an empty answer from
        // it means the default separator, not none.
        if (row >= rows_->rowCount() - 1) {
            return std::nullopt;
        }
        if (separatorBuilder_) {
            if (std::optional<ListSeparator> custom = separatorBuilder_(row)) {
                return custom;
            }
        }
        return ListSeparator{};
    }

    // The padding and separator around the content of `row`.
    QMargins frame(int row) const
    {
        const std::optional<ListSeparator> separator = separatorAfter(row);
        const bool first = row == 0;
        const bool last = row == rows_->rowCount() - 1;
        // With 16 px of padding and a 12 px separator, row 0 gets 16 above and 12 below, a middle
        // row 0 and 12, and the footer 0 and 16.
        return QMargins(padding_.left(), first ? padding_.top() : 0, padding_.right(),
                        (separator ? separator->height : 0) + (last ? padding_.bottom() : 0));
    }

    // The cache holds the bare content height, without margins, so a new separator or a new top or
    // bottom padding needs no fresh measuring. New side padding changes the width and misses the
    // cache by itself.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        const QMargins margins = frame(row);
        // The cast relies on this delegate being used by a QListView only.
        const int viewportWidth = option.widget ? static_cast<const QListView *>(option.widget)->viewport()->width()
                                                : option.rect.width();
        const int width = std::max(0, viewportWidth - margins.left() - margins.right());
        int content = 0;
        const PagedRowsModel::Kind kind = rows_->kind(row);
        if (kind == PagedRowsModel::Kind::item) {
            const int itemRow = row - rows_->offset();
            if (const std::optional<int> measured = rows_->heights().find(itemRow, width)) {
                content = *measured;
            } else {
                QStyleOptionViewItem itemOption(option);
                // The owner's delegate sees the width left inside the padding, so it wraps text as
                // it will when painting: a 400 px viewport with 16 px on both sides leaves 368.
                itemOption.rect = QRect(0, 0, width, option.rect.height());
                const QModelIndex source = rows_->sourceIndex(row);
                content = item_ ? item_->sizeHint(itemOption, source).height()
                                : QStyledItemDelegate::sizeHint(itemOption, source).height();
                rows_->heights().store(itemRow, width, content);
            }
        } else {
            // Header and footer heights are asked for on each call and not cached, since their
            // widgets can change without a model signal.
            content = slotHeight_(kind, width);
        }
        return QSize(viewportWidth, margins.top() + content + margins.bottom());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        // These rows are covered by their own widgets, which also paint their separators.
        if (rows_->kind(row) != PagedRowsModel::Kind::item) {
            return;
        }
        const QMargins margins = frame(row);
        QStyleOptionViewItem itemOption(option);
        // The same frame() as in sizeHint() is taken off again, so the owner's delegate paints in
        // exactly the height it asked for.
        itemOption.rect = option.rect.marginsRemoved(margins);
        const QModelIndex source = rows_->sourceIndex(row);
        if (item_) {
            item_->paint(painter, itemOption, source);
        } else {
            QStyledItemDelegate::paint(painter, itemOption, source);
        }
        const std::optional<ListSeparator> separator = separatorAfter(row);
        if (separator && separator->paint) {
            // The separator's paint function may change the pen, brush or clip; restoring the
            // painter keeps that from the rows drawn next.
            painter->save();
            separator->paint(*painter, QRect(itemOption.rect.left(), itemOption.rect.bottom() + 1,
                                             itemOption.rect.width(), separator->height));
            painter->restore();
        }
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // Items may react to the pointer (buttons drawn in a row).
        const QModelIndex source = rows_->sourceIndex(index.row());
        if (!item_ || !source.isValid()) {
            return false;
        }
        QStyleOptionViewItem itemOption(option);
        // The owner's delegate gets its own model, its own index and the rectangle it painted in,
        // so the buttons it hit-tests lie where it drew them.
        itemOption.rect = option.rect.marginsRemoved(frame(index.row()));
        return item_->editorEvent(event, rows_->source(), itemOption, source);
    }

private:
    PagedRowsModel *rows_;
    ContentHeight slotHeight_;
    QPointer<QAbstractItemDelegate> item_;
    QMargins padding_;
    PaginatedListView::SeparatorBuilder separatorBuilder_;
};

// ---------------------------------------------------------------------------------------------

PaginatedListView::PaginatedListView(QWidget *parent)
    : QWidget(parent),
      rows_(new PagedRowsModel(this)),
      emptyScroll_(new QScrollArea),
      empty_(new EmptyStateView(QString(), QString())),
      stack_(new QStackedLayout(this)),
      retry_(new QPushButton(QStringLiteral("Couldn't load more. Retry"))),
      footerSkeleton_(new SkeletonBox(std::nullopt, PaginatedListMetrics::footerSkeletonHeight,
                                      PaginatedListMetrics::footerSkeletonRadius)),
      padding_(PaginatedListMetrics::defaultPadding, PaginatedListMetrics::defaultPadding,
               PaginatedListMetrics::defaultPadding, PaginatedListMetrics::defaultPadding)
{
    using namespace PaginatedListMetrics;

    // The empty state fills at least the height available.
    empty_->setIcon(QIcon());
    emptyScroll_->setFrameShape(QFrame::NoFrame);
    emptyScroll_->setWidgetResizable(true);
    emptyScroll_->setWidget(empty_);

    auto *list = new KeyboardListView;
    list_ = list;
    list_->setFrameShape(QFrame::NoFrame);
    // The scroll bar then counts pixels, the unit in which scrolled() compares the position with
    // the load threshold.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    list_->viewport()->setAttribute(Qt::WA_Hover);
    list_->setSpacing(0);
    list_->setUniformItemSizes(false);

    // The callback gives the content height of the header and footer, without the list's padding,
    // which frame() adds. It reads the paging state when called, so a changed footer takes effect
    // with the next layout.
    rowDelegate_ = new PagedRowDelegate(
        rows_,
        [this](PagedRowsModel::Kind kind, int width) {
            if (kind == PagedRowsModel::Kind::header) {
                return headerSlot_ ? preferredHeightFor(static_cast<RowSlot *>(headerSlot_)->content(), width) : 0;
            }
            switch (footer()) {
            case PagedFooter::retry:
                return footerMargin + retry_->sizeHint().height() + footerMargin;
            case PagedFooter::loading:
                // This comes to 16 + 56 + 16 = 88 px and must agree with the margins of the
                // footer's layout below.
                return footerMargin + footerSkeletonHeight + footerMargin;
            case PagedFooter::none:
                break;
            }
            // A complete list keeps its footer row with no content, so the row is just as high as
            // the bottom padding.
            return 0;
        },
        this);
    rowDelegate_->setPadding(padding_);
    list_->setItemDelegate(rowDelegate_);
    list_->setModel(rows_);
    // A size that changed (the owner's delegate says so, or the owner tells the list's delegate)
    // measures every item again.
    connect(rowDelegate_, &QAbstractItemDelegate::sizeHintChanged, this, [this] {
        rows_->heights().clear();
        relayoutRows();
    });

    // The footer: the retry button or the placeholder bar, 16 px above and below.
    auto *footer = new QWidget;
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, footerMargin, 0, footerMargin);
    footerLayout->setSpacing(0);
    AppTheme::setButtonLook(retry_, ThemedButtonLook::text);
    retry_->setCursor(Qt::PointingHandCursor);
    connect(retry_, &QPushButton::clicked, this, [this] {
        // An owner that connects only loadMoreRequested() still gets a working button; once
        // something is connected to retryRequested(), a click emits that signal alone.
        if (isSignalConnected(QMetaMethod::fromSignal(&PaginatedListView::retryRequested))) {
            emit retryRequested();
        } else {
            emit loadMoreRequested();
        }
    });
    footerLayout->addWidget(retry_, 0, Qt::AlignHCenter);
    footerLayout->addWidget(footerSkeleton_);
    footerSlot_ = new RowSlot(footer);
    // The view tracks the widget by a persistent index, so it follows the footer down as items are
    // inserted before it. A model reset would delete it, which is why PagedRowsModel inserts and
    // removes rows instead.
    list_->setIndexWidget(rows_->index(rows_->footerRow()), footerSlot_);

    // Only item rows are chosen, and the ring runs around an item's content.
    connect(list, &KeyboardListView::itemChosen, this, [this](const QModelIndex &index) {
        const QModelIndex source = rows_->sourceIndex(index.row());
        if (source.isValid()) {
            // The signal carries the owner's row: with a header, choosing list row 1 emits 0.
            emit itemActivated(source.row());
        }
    });
    list->setFocusRect([this](const QModelIndex &index, const QRect &row) {
        return rows_->sourceIndex(index.row()).isValid() ? row.marginsRemoved(rowDelegate_->frame(index.row())) : QRect();
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PaginatedListView::scrolled);
    // The list view lays its rows out again after an insertion or removal (at once when it places
    // the header's and footer's widgets, else before it next paints or answers where a row is), so
    // only the widgets' frames change here: a second layout would measure every row again.
    connect(rows_, &QAbstractItemModel::rowsInserted, this, [this] {
        updateEmpty();
        updateSlots();
    });
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, [this] {
        updateEmpty();
        updateSlots();
    });

    stack_->addWidget(emptyScroll_);
    stack_->addWidget(list_);
    relayoutRows();
    updateEmpty();
}

void PaginatedListView::setModel(QAbstractItemModel *items)
{
    rows_->setSource(items);
    // An empty model replacing an empty one causes no row signals, so the state is refreshed here
    // directly.
    updateEmpty();
    relayoutRows();
}

QAbstractItemModel *PaginatedListView::model() const
{
    return rows_->source();
}

void PaginatedListView::setItemDelegate(QAbstractItemDelegate *delegate)
{
    rowDelegate_->setItemDelegate(delegate);
    relayoutRows();
}

void PaginatedListView::setPaging(bool hasMore, bool isLoadingMore, bool loadMoreFailed)
{
    // The comparison comes before the fields are overwritten, while footer() still answers for the
    // old state. The start of a load changes no footer, as pagedFooter() doesn't look at it, and
    // so costs no layout.
    const bool footerChanged = pagedFooter(hasMore, loadMoreFailed) != footer();
    hasMore_ = hasMore;
    loadingMore_ = isLoadingMore;
    loadMoreFailed_ = loadMoreFailed;
    if (footerChanged) {
        relayoutRows();
    }
}

void PaginatedListView::setEmptyState(const QString &title, const QString &message, const QString &illustration,
                                      QWidget *emptyAction)
{
    empty_->setTitle(title);
    empty_->setMessage(message);
    empty_->setIllustration(illustration);
    empty_->setAction(emptyAction);
}

void PaginatedListView::setPadding(const QMargins &padding)
{
    padding_ = padding;
    rowDelegate_->setPadding(padding_);
    relayoutRows();
}

void PaginatedListView::setSeparatorBuilder(SeparatorBuilder builder)
{
    rowDelegate_->setSeparatorBuilder(std::move(builder));
    relayoutRows();
}

// The slot becomes the parent of the header, so a header that is replaced or removed with null is
// deleted with its slot.
void PaginatedListView::setHeader(QWidget *header)
{
    if (headerSlot_) {
        // Removing the row deletes its widget.
        headerSlot_ = nullptr;
        rows_->setHasHeader(false);
    }
    if (header) {
        // The row must exist before a widget can be set on it. The slot is stored before
        // setIndexWidget(), so that a layout started there already finds the header's height.
        rows_->setHasHeader(true);
        headerSlot_ = new RowSlot(header);
        list_->setIndexWidget(rows_->index(0), headerSlot_);
    }
    relayoutRows();
}

QWidget *PaginatedListView::header() const
{
    return headerSlot_ ? static_cast<RowSlot *>(headerSlot_)->content() : nullptr;
}

bool PaginatedListView::isShowingEmptyState() const
{
    return stack_->currentWidget() == emptyScroll_;
}

QPushButton *PaginatedListView::retryButton() const
{
    return retry_;
}

// Takes the owner's row and returns the content's rectangle in the coordinates of the list's
// viewport, without padding and separator.
QRect PaginatedListView::itemRect(int row) const
{
    const int listRow = row + rows_->offset();
    return list_->visualRect(rows_->index(listRow)).marginsRemoved(rowDelegate_->frame(listRow));
}

void PaginatedListView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font or style changes heights at an unchanged width, which the cache can't notice
        // by itself.
        rows_->heights().clear();
        relayoutRows();
    }
}

// Runs on each change of the scroll value, so the signal can repeat past the threshold until the
// owner calls setPaging() with isLoadingMore set.
void PaginatedListView::scrolled(int position)
{
    if (shouldLoadMore(hasMore_, loadingMore_, loadMoreFailed_, position,
                                      list_->verticalScrollBar()->maximum())) {
        emit loadMoreRequested();
    }
}

void PaginatedListView::updateEmpty()
{
    // The header and footer don't count as items, so a list with a header alone shows the empty
    // state and the header stays hidden.
    stack_->setCurrentWidget(rows_->itemCount() == 0 ? static_cast<QWidget *>(emptyScroll_) : list_);
}

// The frames are set first, so that slots resized by the layout place their content with the new
// margins. Cached heights are kept; callers whose change makes them wrong clear them beforehand.
void PaginatedListView::relayoutRows()
{
    updateSlots();
    list_->doItemsLayout();
    list_->viewport()->update();
}

void PaginatedListView::updateSlots()
{
    const PagedFooter kind = footer();
    retry_->setVisible(kind == PagedFooter::retry);
    footerSkeleton_->setVisible(kind == PagedFooter::loading);
    if (headerSlot_) {
        // The frame is the one sizeHint() added for this row, which leaves the header exactly its
        // measured height.
        static_cast<RowSlot *>(headerSlot_)->setFrame(rowDelegate_->frame(0), rowDelegate_->separatorAfter(0));
    }
    const int footerRow = rows_->footerRow();
    // The footer is the last row, so its frame holds no separator space and none is passed to
    // paint.
    static_cast<RowSlot *>(footerSlot_)->setFrame(rowDelegate_->frame(footerRow), std::nullopt);
}

} // namespace vardek
