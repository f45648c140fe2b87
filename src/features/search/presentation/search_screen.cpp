/*
 * Runs the search page: a text field, a segment for courses and one for lessons, and the hits.
 * Typing switches at once between the empty view and the results and, after a pause, sends the
 * text to both controllers, whose states reach their own results view through show(). Each results
 * view holds one model under two forms, a list and a grid, and picks the form from the page width
 * and whether there are hits. A resize of the page passes new insets and the width class to both
 * views, hidden or not.
 */
#include "features/search/presentation/search_screen.h"

#include "core/async/clock_provider.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/navigation/side_rail_dimens.h"
#include "core/widgets/navigation/side_rail_window_width.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/catalog/application/catalog_enrollment.h"
#include "features/search/application/search_providers.h"
#include "features/search/presentation/search_result_tile.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vardek::search {

namespace {

constexpr int debounceMs = 400;
constexpr int wideWidth = 900;
constexpr int iconsOnlyBelow = 400;
constexpr int cellHeight = 108;
// With the cell sizes these make the grid step: 108 + 8 = 116 px down, the cell plus 12 px across.
constexpr int cellRowGap = 8;
constexpr int cellColumnGap = 12;

// A column without margins or spacing of its own, so each gap is added where it is wanted.
QVBoxLayout *column(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

int windowWidth(const QWidget *widget)
{
    return widget->window() ? widget->window()->width() : widget->width();
}

} // namespace

// --- One type's hits

SearchResultsView::SearchResultsView(state::Container &container, SearchResultType type, QWidget *parent)
    : QWidget(parent), container_(container), type_(type)
{
    auto *layout = column(this);
    // Shared by the list and the grid: one setItems() serves both, and a change of form needs no
    // copying.
    model_ = new PagedItemsModel<SearchResultItem>({}, this);
    // Gives a pointer into the model, good only until the items are replaced; the delegates use it
    // within a single call. An index that is invalid or past the end gives null, which they
    // handle.
    const auto itemOf = [this](const QModelIndex &index) -> const SearchResultItem * {
        return index.isValid() && index.row() < model_->rowCount() ? &model_->item(index.row()) : nullptr;
    };

    forms_ = new QStackedWidget;
    list_ = new PaginatedListView;
    list_->setModel(model_);
    auto *rowTile = new SearchResultTile(itemOf, false, list_);
    rowTile->setTappable([this](const SearchResultItem &item) { return isTappable(item); });
    rowTile->setStatus([this](const SearchResultItem &item) { return statusOf(item); });
    list_->setItemDelegate(rowTile);
    // The tiles keep their own space below them.
    list_->setSeparatorBuilder([](int) {
        ListSeparator none;
        none.height = 0;
        return std::optional<ListSeparator>(none);
    });
    if (type_ == SearchResultType::course) {
        list_->setEmptyState(QStringLiteral("No matching courses"), QStringLiteral("Try a different keyword or browse Explore."),
                             QStringLiteral("assets/illustrations/empty_search.svg"));
    } else {
        list_->setEmptyState(QStringLiteral("No matching lessons"),
                             QStringLiteral("Try a different keyword or open a course outline."),
                             QStringLiteral("assets/illustrations/empty_search.svg"));
    }
    connect(list_, &PaginatedListView::loadMoreRequested, this, [this] { controller().loadMore(); });
    connect(list_, &PaginatedListView::itemActivated, this, [this](int row) { openRow(row); });
    forms_->addWidget(list_);

    gridPage_ = new QWidget;
    auto *gridColumn = column(gridPage_);
    grid_ = new QListView;
    grid_->setModel(model_);
    auto *cellTile = new SearchResultTile(itemOf, true, grid_);
    // In the grid every lesson cell has a tap action; one without a course does nothing.
    cellTile->setTappable([](const SearchResultItem &) { return true; });
    cellTile->setStatus([this](const SearchResultItem &item) { return statusOf(item); });
    grid_->setItemDelegate(cellTile);
    grid_->setViewMode(QListView::ListMode);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setUniformItemSizes(true);
    grid_->setMovement(QListView::Static);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setMouseTracking(true);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(grid_, &QListView::clicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    // A plain QListView does not report that its end is near, so each scroll step is tested
    // against the paging state last shown. Further steps during a read add no request: loadMore()
    // starts nothing while a page is loading.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (shown_ && shouldLoadMore(shown_->hasNextPage(), shown_->isLoadingMore, shown_->loadMoreFailed, value,
                                     grid_->verticalScrollBar()->maximum())) {
            controller().loadMore();
        }
    });
    gridColumn->addWidget(grid_, 1);
    gridFooter_ = new QWidget;
    auto *footerRow = new QHBoxLayout(gridFooter_);
    footerRow->setContentsMargins(0, 8, 0, 8);
    gridSpinner_ = new AppLoadingIndicator(AppProgressRing::Size::small, 0);
    gridRetry_ = new QPushButton(QStringLiteral("Retry"));
    AppTheme::setButtonLook(gridRetry_, ThemedButtonLook::text);
    connect(gridRetry_, &QPushButton::clicked, this, [this] { controller().loadMore(); });
    footerRow->addStretch(1);
    footerRow->addWidget(gridSpinner_);
    footerRow->addWidget(gridRetry_);
    footerRow->addStretch(1);
    gridColumn->addWidget(gridFooter_);
    forms_->addWidget(gridPage_);

    auto *view = new AsyncValueView<SearchResultListState>(forms_, [this](const SearchResultListState &state) { show(state); });
    body_ = view;
    layout->addWidget(view);
    // Bound last, because a state delivered during binding would run show(), which needs the list,
    // the grid and the footer.
    if (type_ == SearchResultType::course) {
        view->bindTo(container_, courseSearchControllerProvider);
    } else {
        view->bindTo(container_, lessonSearchControllerProvider);
    }
}

// Looked up by type on each call, as the two providers have different controller types; the shared
// base class lets the callers ignore which one they get.
SearchResultListController &SearchResultsView::controller()
{
    if (type_ == SearchResultType::course) {
        return state::notifierOf(container_, courseSearchControllerProvider);
    }
    return state::notifierOf(container_, lessonSearchControllerProvider);
}

// The same conditions as in openRow(), so in the list a chevron marks just the rows that open
// something; a lesson's address needs its course's id.
bool SearchResultsView::isTappable(const SearchResultItem &item) const
{
    return item.type == SearchResultType::course || (item.courseId && !item.courseId->isEmpty());
}

// Empty text leaves out the status line: for lessons, for administrators, and while the enrolment
// is still unknown, so that "Not enrolled" is not shown before it is established.
QString SearchResultsView::statusOf(const SearchResultItem &item) const
{
    if (item.type != SearchResultType::course || container_.read(catalog::viewerIsAdministratorProvider)) {
        return {};
    }
    const catalog::CatalogEnrollmentLookup lookup = container_.read(catalog::catalogEnrollmentLookupProvider(item.id));
    if (!lookup.resolved) {
        return {};
    }
    return lookup.enrollment ? QStringLiteral("Enrolled") : QStringLiteral("Not enrolled");
}

void SearchResultsView::openRow(int row)
{
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    // Copied, so the data stay valid should navigating change the model.
    const SearchResultItem item = model_->item(row);
    auto router = container_.read(routerProvider);
    if (item.type == SearchResultType::course) {
        const bool administrator = container_.read(catalog::viewerIsAdministratorProvider);
        router->push(administrator ? AppRoutes::adminCourseDetailPath(item.id)
                                   : AppRoutes::catalogCourseDetailPath(item.id));
    } else if (item.courseId && !item.courseId->isEmpty()) {
        router->push(AppRoutes::lessonViewerPath(*item.courseId, item.id));
    }
}

void SearchResultsView::show(const SearchResultListState &state)
{
    // Stored before the model changes: new items can move the grid's scroll bar, and its handler
    // reads shown_.
    shown_ = state;
    model_->setItems(state.items);
    // On a later turn: listening may build providers, which must not happen while one notifies.
    QMetaObject::invokeMethod(this, [this] { followEnrollmentLookups(); }, Qt::QueuedConnection);
    list_->setPaging(state.hasNextPage(), state.isLoadingMore, state.loadMoreFailed);
    // Loading shows the spinner, a failure the retry button, and with neither the whole footer is
    // hidden. A retry under way counts as loading, so the two never appear together.
    gridFooter_->setVisible(state.isLoadingMore || state.loadMoreFailed);
    gridSpinner_->setVisible(state.isLoadingMore);
    gridRetry_->setVisible(!state.isLoadingMore && state.loadMoreFailed);
    updateForm();
}

void SearchResultsView::followEnrollmentLookups()
{
    if (type_ != SearchResultType::course) {
        return;
    }
    QStringList courses;
    for (const SearchResultItem &item : model_->items()) {
        courses << item.id;
    }
    // show() also runs when only the paging flags change; the same ids in the same order then keep
    // their listeners instead of being listened to again.
    if (courses == followedCourses_) {
        return;
    }
    followedCourses_ = courses;
    // The listeners live as long as this object, so deleting it ends those for the previous hits.
    delete lookups_;
    lookups_ = new QObject(this);
    // A look-up answers once the enrolment list has loaded (listening forces that load for a
    // student): the tiles then gain their status line, so they are measured and drawn again.
    const auto restatus = [this](const catalog::CatalogEnrollmentLookup *, const catalog::CatalogEnrollmentLookup &) {
        for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(list_->listView()), static_cast<QAbstractItemView *>(grid_)}) {
            if (view->model() && view->model()->rowCount() > 0) {
                // A view answers this signal by laying out all its items again, so row 0 speaks
                // for every row.
                emit view->itemDelegate()->sizeHintChanged(view->model()->index(0, 0));
            }
            view->viewport()->update();
        }
    };
    for (const QString &course : followedCourses_) {
        state::listenWhileAlive(lookups_, container_, catalog::catalogEnrollmentLookupProvider(course), restatus);
    }
}

void SearchResultsView::setWide(bool wide)
{
    if (wide_ != wide) {
        wide_ = wide;
        updateForm();
    }
}

bool SearchResultsView::showsGrid() const
{
    return forms_->currentWidget() == gridPage_;
}

// A right inset of 24 leaves the grid page 24 - 12 = 12, since the last cell's own gap fills the
// rest; under 12 it is 0. The cells are then sized again for the new width.
void SearchResultsView::setInsets(const QMargins &insets)
{
    list_->setPadding(QMargins(insets.left(), 0, insets.right(), insets.bottom()));
    // The grid's cells carry the 12 px column gap on their right.
    gridPage_->setContentsMargins(insets.left(), 0, qMax(0, insets.right() - cellColumnGap), insets.bottom());
    layoutGrid();
}

void SearchResultsView::updateForm()
{
    // The grid needs a wide page and at least one hit; without hits even a wide page shows the
    // list, which holds the empty state's texts.
    const bool grid = wide_ && shown_ && !shown_->items.isEmpty();
    forms_->setCurrentWidget(grid ? gridPage_ : static_cast<QWidget *>(list_));
    layoutGrid();
}

void SearchResultsView::layoutGrid()
{
    const int available = grid_->viewport()->width() - cellColumnGap;
    if (available <= 0) {
        return;
    }
    // Judged by the window, not the view: from 1366 px on the cells are kept smaller, which gives
    // more columns sooner.
    const int maxCell = windowWidth(this) >= 1366 ? 420 : 480;
    // As many columns as keep a cell within its maximum: a 1000 px viewport has 988 available, and
    // at a maximum of 480, 988 / 492 rounds up to 3.
    const int columns = qMax(1, int(std::ceil(double(available) / (maxCell + cellColumnGap))));
    // In that case (988 - 24) / 3 = 321, so three steps of 333 px take 999 of the 1000. Rounding
    // down matters: a sum wider than the viewport would wrap the last column to the next row.
    const int cell = (available - cellColumnGap * (columns - 1)) / columns;
    grid_->setGridSize(QSize(cell + cellColumnGap, cellHeight + cellRowGap));
}

// --- The page

SearchScreen::SearchScreen(state::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    auto *layout = column(this);
    appBar_ = new AppPageAppBar(this);
    layout->addWidget(appBar_);

    top_ = new QWidget;
    auto *topColumn = column(top_);
    auto *header = new AppPageHeader(QStringLiteral("Search"));
    header->setSubtitle(QStringLiteral("Jump to a course or lesson."));
    header->setInsets(QMargins(0, 8, 0, 24));
    topColumn->addWidget(header);
    topColumn->addSpacing(16);
    field_ = new QLineEdit;
    searchFieldDecoration(field_, QStringLiteral("Search courses and lessons"));
    // The field must stay without text until content_ exists: the handler reaches it through
    // updateContent().
    connect(field_, &QLineEdit::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    topColumn->addWidget(field_);
    topColumn->addSpacing(12);

    auto *segments = new QHBoxLayout;
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    courses_ = new QToolButton;
    lessons_ = new QToolButton;
    for (auto [button, label] : {std::pair{courses_, QStringLiteral("Courses")}, std::pair{lessons_, QStringLiteral("Lessons")}}) {
        button->setCheckable(true);
        button->setText(label);
        button->setToolTip(label);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(18, 18));
        AppTheme::setButtonLook(button, ThemedButtonLook::outlined);
        group->addButton(button);
        segments->addWidget(button);
    }
    // One control: the segments meet with square inner corners.
    courses_->setStyleSheet(QStringLiteral("QToolButton { border-top-right-radius: 0px; border-bottom-right-radius: 0px; }"));
    lessons_->setStyleSheet(QStringLiteral("QToolButton { border-top-left-radius: 0px; border-bottom-left-radius: 0px; }"));
    courses_->setChecked(true);
    // clicked, not toggled: select() sets the checked states itself, and setChecked() does not
    // emit clicked, so it is not entered again.
    connect(courses_, &QToolButton::clicked, this, [this] { select(SearchResultType::course); });
    connect(lessons_, &QToolButton::clicked, this, [this] { select(SearchResultType::lesson); });
    segments->addStretch(1);
    topColumn->addLayout(segments);
    topColumn->addSpacing(12);
    layout->addWidget(top_);

    content_ = new QStackedWidget;
    empty_ = new EmptyStateView(QString(), QString());
    empty_->setIcon(kitGlyph(KitGlyph::inbox));
    empty_->setIllustration(QStringLiteral("assets/illustrations/empty_search.svg"));
    // Both views exist and stay bound from the start, so switching segments shows hits already
    // read and sends nothing.
    courseResults_ = new SearchResultsView(container_, SearchResultType::course);
    lessonResults_ = new SearchResultsView(container_, SearchResultType::lesson);
    content_->addWidget(empty_);
    content_->addWidget(courseResults_);
    content_->addWidget(lessonResults_);
    layout->addWidget(content_, 1);

    // Run after all widgets are built, since these calls touch the field, the segments and the
    // pages of the stack.
    updateWidth();
    updateContent();
}

SearchScreen::~SearchScreen() = default;

QWidget *SearchScreen::shownContent() const
{
    return content_->currentWidget();
}

void SearchScreen::onSearchChanged(const QString &text)
{
    // Done without the pause: clearing the field brings back the empty view immediately, and a
    // first letter shows the results view with whatever it held before.
    updateContent();
    // Each edit discards the one still waiting: "a" and then "ab" within 400 ms search for "ab"
    // only.
    debounce_.reset();
    Clock *clock = container_.read(clockProvider);
    debounce_ = clock->schedule(std::chrono::milliseconds(debounceMs), [this, text] {
        debounce_.reset();
        // Both lists follow the query; their requests run side by side.
        state::notifierOf(container_, courseSearchControllerProvider).search(text);
        state::notifierOf(container_, lessonSearchControllerProvider).search(text);
    });
}

void SearchScreen::select(SearchResultType type)
{
    selected_ = type;
    courses_->setChecked(type == SearchResultType::course);
    lessons_->setChecked(type == SearchResultType::lesson);
    updateSegments();
    updateContent();
}

void SearchScreen::updateContent()
{
    // Trimmed as the controller trims it, so text of spaces alone counts as no query in both
    // places.
    if (field_->text().trimmed().isEmpty()) {
        content_->setCurrentWidget(empty_);
    } else {
        content_->setCurrentWidget(selected_ == SearchResultType::course ? courseResults_ : lessonResults_);
    }
}

void SearchScreen::updateWidth()
{
    const int available = width();
    // At 899 px the hits form a list, at 900 a grid.
    const bool wide = available >= wideWidth;
    const QMarginsF padding = contentScrollPadding(
        available, ContentScrollPaddingOptions().withMaxWidth(AppSideRailDimens::stableContentWidth(this)).withTop(12));
    top_->setContentsMargins(int(padding.left()), int(padding.top()), int(padding.right()), 0);
    // No top inset: the spacing under the segments already separates them from the hits.
    const QMargins insets(int(padding.left()), 0, int(padding.right()), int(padding.bottom()));
    courseResults_->setInsets(insets);
    lessonResults_->setInsets(insets);
    courseResults_->setWide(wide);
    lessonResults_->setWide(wide);
    field_->setPlaceholderText(wide ? QStringLiteral("Jump to a course or lesson…") : QStringLiteral("Search courses and lessons"));
    if (wide) {
        empty_->setTitle(QStringLiteral("Quick search"));
        empty_->setMessage(QStringLiteral("Type a title to jump straight to a course or lesson."));
    } else {
        empty_->setTitle(QStringLiteral("Search the catalog"));
        empty_->setMessage(QStringLiteral("Start typing to find courses and lessons."));
    }
    // Below 400 px the segments keep their tooltips only.
    iconsOnly_ = available < iconsOnlyBelow;
    courses_->setText(iconsOnly_ ? QString() : QStringLiteral("Courses"));
    lessons_->setText(iconsOnly_ ? QString() : QStringLiteral("Lessons"));
    courses_->setToolButtonStyle(iconsOnly_ ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    lessons_->setToolButtonStyle(iconsOnly_ ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // Comes last, because the choice of icon reads iconsOnly_.
    updateSegments();
}

namespace {

QIcon selectedSegmentMark()
{
    QIcon mark;
    // One pixmap per device ratio keeps the check mark sharp on standard and doubled displays.
    for (const qreal ratio : {1.0, 2.0}) {
        mark.addPixmap(tintedPixmap(kitGlyph(KitGlyph::check), 18, AppTheme::colorScheme().onSurface, ratio));
    }
    return mark;
}

} // namespace

void SearchScreen::updateSegments()
{
    // With labels, the selected segment shows a check mark in place of its icon.
    const QColor color = AppTheme::colorScheme().onSurface;
    for (const auto &[button, type] : {std::pair{courses_, SearchResultType::course}, std::pair{lessons_, SearchResultType::lesson}}) {
        // Without labels the type's icon is what tells the segments apart, so it stays even on the
        // selected one.
        const bool marked = !iconsOnly_ && type == selected_;
        button->setIcon(marked ? selectedSegmentMark() : searchResultTypeIcon(type, color));
    }
}

void SearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focused when the page opens; a page built before its window shows gets it here too.
    if (!focusedOnce_) {
        // Later shows leave the focus where the user put it.
        focusedOnce_ = true;
        field_->setFocus(Qt::OtherFocusReason);
    }
}

void SearchScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateWidth();
}

} // namespace vardek::search
