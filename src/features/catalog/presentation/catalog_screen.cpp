/*
 * Builds the Explore page once, in the constructor, and afterwards only updates it from the list
 * held by courseListControllerProvider. Each list arrives through the bound view in show(), which
 * fills the count, the tiles, the footer and the empty view. User input goes the other way:
 * typing, clearing, scrolling, retrying and refreshing call the controller and change no list
 * here, and the answer comes back as a new list. query_ follows the search line, while shown_
 * keeps the last list for the scroll check.
 */
#include "features/catalog/presentation/catalog_screen.h"

#include "features/shell/presentation/student_page_app_bar.h"

#include "core/async/clock_provider.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "core/widgets/lists/paginated_list_rules.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/domain/catalog_rules.h"
#include "features/catalog/presentation/course_list_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace vardek::catalog {

namespace {

// A column of sections with no margins of its own.
QVBoxLayout *column(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

CatalogScreen::CatalogScreen(state::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    auto *layout = column(this);

    // The student app bar: the bell and the account menu.
    appBar_ = new shell::StudentPageAppBar(container_, {}, this);
    appBar_->setAutomaticallyImplyLeading(false);
    layout->addWidget(appBar_);

    // The scrolling content.
    auto *content = new QWidget;
    auto *sections = column(content);

    auto *headerBlock = new QWidget;
    auto *headerColumn = column(headerBlock);
    // Replaces the zero margins column() has just set; setting them before that call would have no
    // effect.
    headerColumn->setContentsMargins(0, 12, 0, 16);
    header_ = new AppPageHeader(QStringLiteral("Explore"));
    header_->setSubtitle(QStringLiteral("Find something to learn."));
    header_->setInsets(QMargins(0, 8, 0, 24));
    headerColumn->addWidget(header_);
    headerColumn->addSpacing(16);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(16);
    search_ = new AppLineSearch(QStringLiteral("Search courses…"));
    connect(search_, &QLineEdit::textChanged, this, &CatalogScreen::onSearchChanged);
    clear_ = new AppQuietLink(QStringLiteral("Clear"), [this] { clearSearch(); });
    clear_->hide();
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    headerColumn->addLayout(searchRow);
    // Only the header enters as a block. The tiles run their own entrances inside results_, so
    // wrapping the whole column would animate them twice.
    auto *entrance = new FadeSlideIn(headerBlock);
    sections->addWidget(entrance);

    AppTextStyle countStyle = AppTheme::textStyle(AppTextRole::labelMedium)
                                  .withColor(AppTheme::colorScheme().onSurfaceVariant);
    countStyle.font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    count_ = styledLabel(courseCountLabel(std::nullopt), countStyle);
    count_->setContentsMargins(0, 16, 0, 8);
    sections->addWidget(count_);

    results_ = new CourseListTile;
    results_->setContentsMargins(0, 0, 0, 0);
    results_->setTapEnabled(true);
    connect(results_, &CourseListTile::tapped, this, [this](const Course &course) {
        container_.read(routerProvider)->push(AppRoutes::catalogCourseDetailPath(course.id));
    });
    sections->addSpacing(8);
    sections->addWidget(results_);

    // The footer holds the placeholders and the retry button together; show() displays at most one
    // of them, and hides the whole block with its 16 px margins when neither applies.
    footer_ = new QWidget;
    auto *footerColumn = column(footer_);
    footerColumn->setContentsMargins(16, 16, 16, 16);
    // Starts in the card form's height; updateColumns() swaps it for a row-height list when the
    // page turns out to be narrow.
    loadingMore_ = new SkeletonList(2, CatalogMetrics::gridSkeletonHeight);
    retryMore_ = new QPushButton(QStringLiteral("Couldn't load more. Retry"));
    AppTheme::setButtonLook(retryMore_, ThemedButtonLook::text);
    connect(retryMore_, &QPushButton::clicked, this, [this] { controller().loadMore(); });
    footerColumn->addWidget(loadingMore_);
    footerColumn->addWidget(retryMore_, 0, Qt::AlignHCenter);
    sections->addWidget(footer_);
    sections->addSpacing(32);

    empty_ = new EmptyStateView(QString(), QString());
    empty_->setIcon(kitGlyph(KitGlyph::inbox));
    sections->addWidget(empty_, 1);
    tail_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    sections->addItem(tail_);

    auto *scroll = new ContentScrollArea(content);
    // No insets from the scroll area: the header block brings its 12 px above and the sections end
    // with their own 32 px below.
    scroll->setTop(0);
    scroll->setBottom(0);
    scroll_ = scroll;
    // Resizes of the scroll area are reported to eventFilter(), which recomputes the number of
    // columns.
    scroll_->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    // A list that does not fill the page cannot be scrolled: a change of its length counts too.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScroll(); });

    // The scroll area is the view's content for a loaded list, so the search line inside it is
    // replaced together with the courses by the loading or error view.
    auto *view = new AsyncValueView<CourseListState>(scroll_, [this](const CourseListState &list) { show(list); });
    view->setLoadingView(new SkeletonCatalog);
    view->setRetryEnabled(true);
    connect(view, &AsyncValueViewBase::retryRequested, this, [this] { controller().refresh(); });
    body_ = view;
    layout->addWidget(view, 1);

    // The desktop's pull-to-refresh: reload the list with the search kept.
    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, [this] { controller().refresh(); });

    // Bound at the end because a delivered list runs show(), which touches the labels, tiles,
    // footer, empty view and spacer created above.
    view->bindTo(container_, courseListControllerProvider);
}

CatalogScreen::~CatalogScreen() = default;

// Looked up at each use instead of being kept in a member, so callbacks that run much later, such
// as the debounce, get the provider's current notifier.
CourseListController &CatalogScreen::controller()
{
    return state::notifierOf(container_, courseListControllerProvider);
}

void CatalogScreen::show(const CourseListState &list)
{
    // Stored before any widget changes: new tiles alter the scroll range, and the onScroll() this
    // triggers must judge by the new list's page numbers and loading flags.
    shown_ = list;
    count_->setText(courseCountLabel(list.meta.totalItems));
    const bool empty = list.items.isEmpty();
    results_->setVisible(!empty);
    results_->setCourses(list.items);
    // A footer never shows below an empty list, where the empty view takes the space. With courses
    // present it shows for a page being read or one that failed.
    footer_->setVisible(!empty && (list.isLoadingMore || list.loadMoreFailed));
    loadingMore_->setVisible(list.isLoadingMore);
    // Loading wins over a failure: if both flags are set, the placeholders show and the button
    // stays hidden, so a retry under way cannot be pressed again.
    retryMore_->setVisible(!list.isLoadingMore && list.loadMoreFailed);
    empty_->setVisible(empty);
    // The empty view fills the rest of the page; a list leaves the room below it empty.
    tail_->changeSize(0, 0, QSizePolicy::Minimum, empty ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // Changing a spacer's size does not make its layout recompute. The spacer and the sections'
    // layout, reached here through the parent of results_, are both invalidated so the new stretch
    // takes effect.
    tail_->invalidate();
    results_->parentWidget()->layout()->invalidate();
    if (empty) {
        if (query_.isEmpty()) {
            empty_->setTitle(QStringLiteral("There are no courses yet"));
            empty_->setMessage(QStringLiteral("Published courses will appear here."));
            empty_->setAction(nullptr);
        } else {
            empty_->setTitle(QStringLiteral("No courses match your search"));
            empty_->setMessage(QStringLiteral("Try another keyword."));
            empty_->setAction(new AppQuietLink(QStringLiteral("Clear search"), [this] { clearSearch(); }));
        }
    }
    // Runs after the footer is set up, since the form of the tiles also decides which placeholder
    // list the footer holds.
    updateColumns();
}

// Every edit replaces the pending timer, so a search goes out only after a pause in typing. The
// query and the Clear link follow at once. Surrounding spaces do not count: "  art " searches for
// "art", and a line of spaces alone asks for the whole catalog, like an empty one.
void CatalogScreen::onSearchChanged(const QString &text)
{
    query_ = text.trimmed();
    clear_->setVisible(!query_.isEmpty());
    debounce_.reset();
    Clock *clock = container_.read(clockProvider);
    debounce_ = clock->schedule(std::chrono::milliseconds(CatalogMetrics::searchDebounceMs), [this] {
        debounce_.reset();
        controller().applyFilters(query_.isEmpty() ? std::nullopt : std::optional<QString>(query_));
    });
}

// Clears at once, without the debounce. As the blocked signal keeps onSearchChanged() from
// running, everything it would do is done by hand here: the query, the link and the pending timer.
// Without dropping the timer, a search typed just before could still be scheduled.
void CatalogScreen::clearSearch()
{
    {
        // Emptying the line is not an edit of the user's: no new debounce.
        const QSignalBlocker blocker(search_);
        search_->clear();
    }
    query_.clear();
    clear_->hide();
    debounce_.reset();
    controller().applyFilters(std::nullopt);
}

void CatalogScreen::onScroll()
{
    // The scroll bar can report a range before the first list has arrived, when there is no page
    // information to judge by.
    if (!shown_) {
        return;
    }
    const QScrollBar *bar = scroll_->verticalScrollBar();
    // Passing the loading and failed flags lets the rule hold back a second request for a page
    // already being read, and leaves a failed page to the retry button.
    if (shouldLoadMore(shown_->hasNextPage(), shown_->isLoadingMore, shown_->loadMoreFailed, bar->value(),
                       bar->maximum())) {
        controller().loadMore();
    }
}

void CatalogScreen::updateColumns()
{
    // The whole list area counts, scroll bar included: were the bar left out, a list that needs
    // it only in the narrower form would switch form back and forth at the bar's width.
    const int columns = catalogColumnCount(scroll_->width());
    // Called on every resize and every list; the tile widget ignores an unchanged count, so
    // repeating it costs no layout.
    results_->setColumns(columns);
    // The next page's placeholders follow the form of the tiles.
    const int boxHeight = columns >= 2 ? CatalogMetrics::gridSkeletonHeight : CatalogMetrics::rowSkeletonHeight;
    // Only a change between one column and several replaces the placeholders; going from 2 to 3
    // columns keeps the same height. The new list takes the old one's place in the layout before
    // the old one is deleted, and loadingMore_ must then point to it because show() uses it.
    if (loadingMore_->itemHeight() != boxHeight) {
        auto *replacement = new SkeletonList(2, boxHeight);
        replacement->setVisible(loadingMore_->isVisible());
        footer_->layout()->replaceWidget(loadingMore_, replacement);
        delete loadingMore_;
        loadingMore_ = replacement;
    }
}

bool CatalogScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The list area can change size without the screen doing so (its page in the body's stack
    // is laid out when first shown).
    if (watched == scroll_ && event->type() == QEvent::Resize) {
        updateColumns();
    }
    // The resize is only observed, not consumed: the scroll area still has to handle it to lay out
    // its content.
    return QWidget::eventFilter(watched, event);
}

} // namespace vardek::catalog
