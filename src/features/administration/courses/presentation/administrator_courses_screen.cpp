/*
 * Connects the administrators' Courses tab to the course list controller. A status tap, a category
 * choice or a finished pause in typing goes to the controller, and the answer comes back through
 * the bindings made in the constructor, which call refreshState. That step copies the filters in
 * force, picks the page of the stack to show and ends in refreshChrome, which sets the buttons,
 * labels and bottom bar. Sort order, selection and the busy flag are kept in the screen itself, so
 * changing them asks the controller for nothing new. The longer coroutines watch the screen
 * through a QPointer, as it may be destroyed while they wait.
 */
#include "features/administration/courses/presentation/administrator_courses_screen.h"

#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/lists/keyboard_list_view.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/shared/presentation/refresh_key.h"
#include "features/administration/courses/presentation/admin_course_form.h"
#include "features/administration/courses/presentation/admin_course_list_model.h"
#include "features/administration/enrollments/application/published_courses_provider.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace vardek::admin_courses {

namespace {

constexpr auto searchDelay = std::chrono::milliseconds(400);
constexpr int loadMoreDistance = 240;
// Two separate limits in pixels: the whole screen's width decides the shape of the header, the
// list viewport's width that of the tiles. At 899 the header is compact, at 900 it is wide.
constexpr int compactWidth = 900;
constexpr int compactTileWidth = 560;

// The 140 px limit is repeated in refreshChrome, which elides a long category name to it. Change
// both together, or the text is cut off without dots.
QLabel *pillLabel(const QString &text)
{
    auto *label = styledLabel(text, AppTheme::ui(13, 600));
    label->setMinimumHeight(36);
    label->setMaximumWidth(140);
    return label;
}

// An outlined menu pill: its label and a down arrow.
QWidget *menuPill(QLabel *label)
{
    auto *pill = new QWidget;
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(4);
    row->addWidget(label);
    auto *arrow = new QLabel;
    arrow->setPixmap(tintedPixmap(kitGlyph(KitGlyph::expandMore), 18, AppTheme::colorScheme().onSurfaceVariant,
                                  label->devicePixelRatioF()));
    row->addWidget(arrow);
    return pill;
}

// The tint is drawn into the pixmap, so an icon keeps the colours and pixel ratio that were in
// force when it was made.
QIcon glyphIcon(KitGlyph glyph)
{
    return QIcon(tintedPixmap(kitGlyph(glyph), 24, AppTheme::colorScheme().onSurfaceVariant, qApp->devicePixelRatio()));
}

} // namespace

// Widgets come first and the bindings near the end, because both bindings lead to refreshState,
// which uses the stack, the model, the header controls and the bottom bar. A binding that reported
// before those existed would reach unset pointers.
AdministratorCoursesScreen::AdministratorCoursesScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    appBar_ = new AppPageAppBar(this);
    libraryButton_ = new QToolButton;
    libraryButton_->setObjectName(QStringLiteral("courses-question-library"));
    libraryButton_->setIcon(glyphIcon(KitGlyph::quiz));
    libraryButton_->setIconSize(QSize(24, 24));
    AppTheme::setButtonLook(libraryButton_, ThemedButtonLook::icon);
    libraryButton_->setToolTip(QStringLiteral("Question library"));
    libraryButton_->setAccessibleName(QStringLiteral("Question library"));
    libraryButton_->setAutoRaise(true);
    connect(libraryButton_, &QToolButton::clicked, this,
            [this] { state::setState(container_, shell::adminShellTabProvider, shell::AdminTab::questionLibrary); });
    selectToggle_ = new QToolButton;
    selectToggle_->setObjectName(QStringLiteral("courses-select"));
    selectToggle_->setIconSize(QSize(24, 24));
    AppTheme::setButtonLook(selectToggle_, ThemedButtonLook::icon);
    selectToggle_->setAutoRaise(true);
    connect(selectToggle_, &QToolButton::clicked, this, [this] { toggleSelecting(); });
    logout_ = new admin_shared::LogoutAction(container_);
    appBar_->setActions({libraryButton_, selectToggle_, logout_});

    title_ = styledLabel(QStringLiteral("Courses"), AppTheme::ui(40, 700));

    filters_ = new QWidget;
    auto *filterRow = new QHBoxLayout(filters_);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(8);
    const QList<std::pair<CourseStatus, QString>> segments{{CourseStatus::published, QStringLiteral("Live")},
                                                           {CourseStatus::draft, QStringLiteral("Draft")},
                                                           {CourseStatus::archived, QStringLiteral("Archived")}};
    // Sized before the loop because each button is stored at its status's enum value, not at its
    // place on screen. statusSegment and refreshChrome use the same index, so the three values
    // must stay within 0 to 2.
    segments_ = QList<AppButton *>(3, nullptr);
    for (const auto &[status, label] : segments) {
        // The status is copied under its own name because a structured binding cannot be captured
        // directly before C++20, and a reference would dangle once the loop is over.
        auto *segment = new AppButton(label, AppButtonVariant::secondary, [this, status = status] { setStatus(status); });
        segment->setMinHeight(36);
        segment->setBorderRadius(18);
        segment->setExpand(false);
        segments_[int(status)] = segment;
        filterRow->addWidget(segment);
    }
    sortLabel_ = pillLabel(courseSortLabel(sort_));
    sortMenu_ = new AppPopupMenuButton(
        [] {
            QList<AppMenuEntry *> items;
            for (CourseSort sort : {CourseSort::newest, CourseSort::oldest, CourseSort::title}) {
                items.append(new AppPopupMenuItem(int(sort), courseSortLabel(sort)));
            }
            return items;
        },
        [this](const QVariant &value) {
            // An invalid QVariant turns into 0 through toInt, so without this check a missing
            // choice would be taken for the sort with that number.
            if (value.isValid()) {
                setSort(CourseSort(value.toInt()));
            }
        });
    sortMenu_->setChild(menuPill(sortLabel_));
    sortMenu_->setTooltip(QStringLiteral("Sort"));
    filterRow->addWidget(sortMenu_);
    categoryLabel_ = pillLabel(QStringLiteral("Category"));
    // The entries come from a function that reads options_ and categoryFilter_ when it is called,
    // so the menu needs no rebuilding when categories arrive or the filter changes.
    categoryMenu_ = new AppPopupMenuButton(
        [this] {
            QList<AppMenuEntry *> items;
            // Check rows: a divider under "All categories" when options follow, and under every
            // option but the last.
            auto *all = new AppPopupMenuCheckRow(QStringLiteral("All categories"));
            all->setSelected(!categoryFilter_);
            all->setShowDivider(!options_.isEmpty());
            // "All categories" carries an empty id, which the handler below turns into nullopt,
            // meaning no category filter.
            items.append(AppPopupMenuCheckRow::item(QString(), all));
            for (qsizetype i = 0; i < options_.size(); ++i) {
                const CourseCategoryOption &option = options_.at(i);
                auto *row = new AppPopupMenuCheckRow(option.name);
                row->setSelected(categoryFilter_ && *categoryFilter_ == option.id);
                row->setDepth(option.depth);
                row->setShowDivider(i + 1 < options_.size());
                items.append(AppPopupMenuCheckRow::item(option.id, row));
            }
            return items;
        },
        [this](const QVariant &value) {
            const QString id = value.toString();
            auto &controller = state::notifierOf(container_, adminCourseListControllerProvider);
            controller.setCategoryId(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        });
    categoryMenu_->setChild(menuPill(categoryLabel_));
    categoryMenu_->setTooltip(QStringLiteral("Category"));
    filterRow->addWidget(categoryMenu_);
    clear_ = new AppButton(QStringLiteral("Clear"), AppButtonVariant::tertiary, [this] { clearFilters(); });
    clear_->setExpand(false);
    filterRow->addWidget(clear_);
    filterRow->addStretch(1);

    search_ = new AppSearchField(QStringLiteral("Search courses…"), true);
    connect(search_, &QLineEdit::textChanged, this, &AdministratorCoursesScreen::onSearchChanged);
    newCourse_ = new AppButton(QStringLiteral("New Course"), AppButtonVariant::primary, [this] { createCourse(); });
    newCourse_->setMinHeight(36);
    newCourse_->setBorderRadius(18);
    newCourse_->setExpand(false);

    header_ = new QWidget;

    // The first page loads under the kit's skeleton rows.
    loading_ = new SkeletonList(6, 72);
    loading_->setObjectName(QStringLiteral("courses-loading"));
    error_ = new ErrorView(QString(), [this] { refresh(); });
    admin_shared::RefreshKey::install(this, [this] { refresh(); });
    empty_ = new EmptyStateView(QString(), QString());
    model_ = new AdminCourseListModel(this);
    list_ = new KeyboardListView;
    list_->setModel(model_);
    list_->setItemDelegate(new AdminCourseTile(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets the view measure one row and use that size for the rest, so the delegate must give all
    // rows the same size in a given mode.
    list_->setUniformItemSizes(true);
    connect(list_, &KeyboardListView::itemChosen, this, [this](const QModelIndex &index) {
        const QString id = index.data(AdminCourseListModel::courseIdRole).toString();
        // A row without a course id is ignored; otherwise an empty id would enter the selection or
        // be built into a route.
        if (id.isEmpty()) {
            return;
        }
        if (selecting_) {
            toggleSelected(id, !selected_.contains(id));
        } else {
            openCourse(id);
        }
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    // The range is watched as well as the position: a first page too short to scroll never changes
    // the position, yet the next page must still be asked for.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScroll(); });
    stack_ = new QStackedWidget;
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(empty_);
    stack_->addWidget(list_);

    bottomBar_ = new QWidget;
    auto *bottom = new QHBoxLayout(bottomBar_);
    bottom->setContentsMargins(16, 12, 16, 12);
    publish_ = new AppButton(QStringLiteral("Publish"), AppButtonVariant::primary, [this] { bulkPublish(); });
    archive_ = new AppButton(QStringLiteral("Archive"), AppButtonVariant::secondary, [this] { bulkArchive(); });
    bottom->addWidget(publish_, 1);
    bottom->addWidget(archive_, 1);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 0);
    column->setSpacing(16);
    column->addWidget(header_);
    column->addWidget(stack_, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar_);
    layout->addWidget(content, 1);
    layout->addWidget(bottomBar_);

    layoutHeader();
    state::bind(this, container_, courseCategoryOptionsProvider,
                [this](const state::AsyncValue<QList<CourseCategoryOption>> &options) {
                    // Loading and failure both count as no categories, which hides the category
                    // menu but leaves the course list usable.
                    options_ = options.isData() && options.valueOrNull() ? *options.valueOrNull()
                                                                         : QList<CourseCategoryOption>{};
                    // The rows show category names too, so the whole list is rebuilt, not just the
                    // menu.
                    refreshState();
                });
    state::bind(this, container_, adminCourseListControllerProvider,
                [this](const state::AsyncValue<AdminCourseListState> &) { refreshState(); });
    refreshChrome();
}

// The result is dropped on purpose: the binding to the controller brings the new state, or the
// error, to the screen.
void AdministratorCoursesScreen::refresh()
{
    (void)state::notifierOf(container_, adminCourseListControllerProvider).reload();
}

// Defined here because the header only forward-declares TimerHandle, and destroying the unique_ptr
// to it needs the complete type.
AdministratorCoursesScreen::~AdministratorCoursesScreen() = default;

// Arranges the same four pieces in one of two shapes: compact puts the title beside "New Course"
// with filters and search below, wide puts the title above a single row. It can be called again at
// any time, since it starts by dropping the old arrangement.
void AdministratorCoursesScreen::layoutHeader()
{
    // A widget can hold only one layout, so the old one has to go first. Deleting it takes its
    // nested rows along but not the widgets, which stay children of header_ and are placed again
    // below. On the first call it is null, which delete accepts.
    delete header_->layout();
    const bool compact = compact_;
    title_->setFont(AppTheme::ui(compact ? 30 : 40, 700).font);
    auto *column = new QVBoxLayout(header_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (compact) {
        auto *top = new QHBoxLayout;
        top->addWidget(title_, 1);
        top->addWidget(newCourse_);
        column->addLayout(top);
        column->addWidget(filters_);
        // The wide shape fixes the search width at 220, which sets both minimum and maximum, so
        // both are released here. Otherwise the field would stay 220 wide after the window
        // shrinks.
        search_->setMaximumWidth(QWIDGETSIZE_MAX);
        search_->setMinimumWidth(0);
        column->addWidget(search_);
    } else {
        column->addWidget(title_);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(filters_, 1);
        search_->setFixedWidth(220);
        row->addWidget(search_);
        row->addWidget(newCourse_);
        column->addLayout(row);
    }
}

void AdministratorCoursesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = width() < compactWidth;
    // The header is rebuilt only when the limit is crossed, not on each resize step. compact_
    // starts as false, matching the wide header the constructor builds.
    if (compact != compact_) {
        compact_ = compact;
        layoutHeader();
    }
    // The cast relies on the constructor having installed an AdminCourseTile; another delegate
    // type here would be undefined behaviour.
    auto *delegate = static_cast<AdminCourseTile *>(list_->itemDelegate());
    const bool compactTile = list_->viewport()->width() < compactTileWidth;
    if (delegate->isCompact() != compactTile) {
        delegate->setCompact(compactTile);
        // The view keeps the positions it has worked out for its rows, so they are laid out again
        // once the tile's shape changes.
        list_->doItemsLayout();
    }
}

// Without data only the typed text counts, as refreshState has emptied the other two filters.
// query_ is the text in the field, so this can be true before the controller has heard of the
// search.
bool AdministratorCoursesScreen::hasActiveFilters() const
{
    if (!hasData_) {
        return !query_.isEmpty();
    }
    return statusFilter_.has_value() || categoryFilter_.has_value() || !query_.isEmpty();
}

// Can run at any time and as often as needed: it reads the controller afresh and derives the
// screen from it. The list pointer comes from the local value and must not be kept beyond this
// call.
void AdministratorCoursesScreen::refreshState()
{
    const auto value = container_.read(adminCourseListControllerProvider);
    const AdminCourseListState *list = value.valueOrNull();
    // Both conditions are needed. A value that is present while isData is false still has its
    // courses shown below, but its filters are not taken as being in force.
    hasData_ = value.isData() && list;
    statusFilter_ = hasData_ ? list->status : std::nullopt;
    categoryFilter_ = hasData_ ? list->categoryId : std::nullopt;
    // The error is tested first, so it takes the place of the list even if an older value is still
    // at hand.
    if (value.isError()) {
        error_->setMessage(ErrorPresenter::messageFor(value.error()));
        stack_->setCurrentWidget(error_);
    } else if (!list) {
        stack_->setCurrentWidget(loading_);
    } else {
        showList(list);
    }
    refreshChrome();
}

void AdministratorCoursesScreen::showList(const AdminCourseListState *list)
{
    QHash<QString, QString> names;
    for (const CourseCategoryOption &option : options_) {
        names.insert(option.id, option.name);
    }
    // Sorting happens here, on the pages loaded so far. A newly loaded page is therefore mixed
    // into the order and not simply added at the end.
    model_->setCourses(sortedCourses(list->items.toList(), sort_), names, list->isLoadingMore);
    // The selection is held by course id, so picked courses stay picked and counted when a new
    // sort or filter moves or removes their rows.
    model_->setSelection(QSet<QString>(selected_.begin(), selected_.end()), selecting_);
    if (list->isLoadingMore) {
        // The last row holds the kit's turning ring while the next page is on its way.
        const QModelIndex last = model_->index(model_->rowCount() - 1, 0);
        // State changes can bring this method back while the same page is still loading; the check
        // keeps the ring already there instead of starting a new one.
        if (!list_->indexWidget(last)) {
            auto *ring = new AppLoadingIndicator(AppProgressRing::Size::small, 8);
            ring->setObjectName(QStringLiteral("courses-loading-more"));
            list_->setIndexWidget(last, ring);
        }
    }
    if (!list->items.isEmpty()) {
        stack_->setCurrentWidget(list_);
        return;
    }
    // An empty result means two things: with filters on, the way out is to clear them; without,
    // the catalog itself is empty and the offer is to create a course.
    if (hasActiveFilters()) {
        empty_->setTitle(QStringLiteral("No courses found"));
        empty_->setMessage(QStringLiteral("No courses match this search. Try another keyword or status."));
        empty_->setAction(new AppButton(QStringLiteral("Clear filters"), AppButtonVariant::tertiary, [this] { clearFilters(); }));
    } else {
        empty_->setTitle(QStringLiteral("No courses yet"));
        empty_->setMessage(QStringLiteral("Create a course to start the catalog."));
        auto *create = new AppButton(QStringLiteral("New course"), AppButtonVariant::primary, [this] { createCourse(); });
        create->setMinHeight(44);
        empty_->setAction(create);
    }
    stack_->setCurrentWidget(empty_);
}

// Derives the look of the controls from the fields alone, so each method that changes selecting_,
// selected_, busy_, query_ or the filter copies must end up here.
void AdministratorCoursesScreen::refreshChrome()
{
    appBar_->setTitleText(selecting_ ? QString::number(selected_.size()) + QStringLiteral(" selected") : QString());
    selectToggle_->setIcon(glyphIcon(selecting_ ? KitGlyph::close : KitGlyph::checklist));
    selectToggle_->setToolTip(selecting_ ? QStringLiteral("Cancel selection") : QStringLiteral("Select courses"));
    selectToggle_->setAccessibleName(selectToggle_->toolTip());
    selectToggle_->setEnabled(!busy_);
    // The app bar holds the three actions; selection mode hides two of them.
    libraryButton_->setVisible(!selecting_);
    logout_->setVisible(!selecting_);

    for (CourseStatus status : CourseStatus::values) {
        AppButton *segment = segments_.at(int(status));
        // With no status filter the optional is empty and equals none of the statuses, so all
        // segments get the secondary look.
        segment->setVariant(statusFilter_ == status ? AppButtonVariant::primary : AppButtonVariant::secondary);
    }
    sortLabel_->setText(courseSortLabel(sort_));
    // The plain word also stays when the filter's id is not among the options, for example while
    // the categories are still loading.
    QString categoryName = QStringLiteral("Category");
    for (const CourseCategoryOption &option : options_) {
        if (categoryFilter_ && option.id == *categoryFilter_) {
            categoryName = option.name;
        }
    }
    categoryLabel_->setText(QFontMetrics(categoryLabel_->font()).elidedText(categoryName, Qt::ElideRight, 140));
    categoryMenu_->setVisible(!options_.isEmpty());
    clear_->setVisible(hasActiveFilters());

    bottomBar_->setVisible(selecting_);
    const bool canAct = !selected_.isEmpty() && !busy_;
    publish_->setLoading(busy_);
    publish_->setActionEnabled(canAct);
    archive_->setActionEnabled(canAct);
}

// Goes through refreshState and not straight to showList, since there may be no list yet to sort.
void AdministratorCoursesScreen::setSort(CourseSort sort)
{
    sort_ = sort;
    refreshState();
}

void AdministratorCoursesScreen::onSearchChanged(const QString &text)
{
    query_ = text.trimmed();
    // The Clear button follows the text at once, while the search itself waits for the pause.
    refreshChrome();
    const QString query = query_;
    // Each key replaces the handle of the timer before it, and searching only after the last key
    // depends on a dropped handle cancelling its call. With keys at 0 and 300 ms, the search goes
    // out at 700 ms.
    searchTimer_ = container_.read(clockProvider)->schedule(searchDelay, [this, query] {
        searchTimer_.reset();
        state::notifierOf(container_, adminCourseListControllerProvider)
            .setSearch(query.isEmpty() ? std::nullopt : std::optional<QString>(query));
    });
}

void AdministratorCoursesScreen::setStatus(CourseStatus status)
{
    // The status is read from the controller because statusFilter_ is empty whenever isData is
    // false, and a second tap would then set the filter again instead of clearing it.
    const auto value = container_.read(adminCourseListControllerProvider);
    const std::optional<CourseStatus> current = value.valueOrNull() ? value.valueOrNull()->status : std::nullopt;
    auto &controller = state::notifierOf(container_, adminCourseListControllerProvider);
    // With Draft in force, tapping Draft sends nullopt and tapping Live sends published. Nothing
    // waits for the result; the binding shows it.
    controller.setStatus(current == status ? std::nullopt : std::optional<CourseStatus>(status));
}

QCoro::Task<> AdministratorCoursesScreen::clearFilters()
{
    const QPointer<AdministratorCoursesScreen> self(this);
    {
        // Without the blocker, clearing the text would call onSearchChanged and schedule one more
        // search 400 ms later.
        const QSignalBlocker blocker(search_);
        search_->clear();
    }
    // A search still waiting from earlier typing must go too, or it would bring the old text back
    // after the filters are cleared.
    searchTimer_.reset();
    query_.clear();
    refreshChrome();
    auto &controller = state::notifierOf(container_, adminCourseListControllerProvider);
    co_await controller.setStatus(std::nullopt);
    // Each wait may outlive the screen. Once it is gone the remaining filters are left as they
    // are.
    if (!self) {
        co_return;
    }
    co_await controller.setCategoryId(std::nullopt);
    if (!self) {
        co_return;
    }
    co_await controller.setSearch(std::nullopt);
}

void AdministratorCoursesScreen::onScroll()
{
    const auto value = container_.read(adminCourseListControllerProvider);
    const AdminCourseListState *list = value.valueOrNull();
    if (!value.isData() || !list || !list->hasNextPage() || list->isLoadingMore) {
        return;
    }
    const QScrollBar *bar = list_->verticalScrollBar();
    // Scrolling is per pixel, so this is a distance in pixels: with a maximum of 1000, loading
    // starts at 760. A list too short to scroll has a maximum of 0 and passes at once, which
    // fetches pages until the view is filled or none are left.
    if (bar->value() >= bar->maximum() - loadMoreDistance) {
        state::notifierOf(container_, adminCourseListControllerProvider).loadMore();
    }
}

void AdministratorCoursesScreen::openCourse(const QString &courseId)
{
    // Focus is dropped first so that the search field or the list does not hold on to the keyboard
    // under the pushed page.
    if (QWidget *focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
    container_.read(routerProvider)->push(AppRoutes::courseOutlinePath(courseId));
}

QCoro::Task<> AdministratorCoursesScreen::createCourse()
{
    co_await showAdminCourseFormDialog(this, container_);
}

void AdministratorCoursesScreen::toggleSelecting()
{
    // The toggle is disabled while busy, but this method is public, so it refuses on its own as
    // well.
    if (busy_) {
        return;
    }
    selecting_ = !selecting_;
    // Emptied on entering and on leaving, so a selection never carries over from one round to the
    // next.
    selected_.clear();
    model_->setSelection({}, selecting_);
    refreshChrome();
}

void AdministratorCoursesScreen::toggleSelected(const QString &courseId, bool selected)
{
    // Removing first keeps an id from appearing twice, even if it is selected again: selecting a
    // in [a, b] gives [b, a]. The count in the title depends on this.
    selected_.removeAll(courseId);
    if (selected) {
        selected_.append(courseId);
    }
    model_->setSelection(QSet<QString>(selected_.begin(), selected_.end()), selecting_);
    refreshChrome();
}

// Asks for confirmation, runs the chosen action over the selected ids, then leaves selection mode
// and reports the outcome. busy_ is set only after the confirmation, so cancelling keeps the
// selection as it was.
QCoro::Task<> AdministratorCoursesScreen::bulk(bool publish)
{
    if (selected_.isEmpty() || busy_) {
        co_return;
    }
    const QPointer<AdministratorCoursesScreen> self(this);
    const QString title = publish ? QStringLiteral("Publish selected courses?") : QStringLiteral("Archive selected courses?");
    const QString message = publish ? QStringLiteral("Published courses become available for enrollment.")
                                    : QStringLiteral("Archived courses are hidden from new enrollment.");
    const QString confirmLabel = publish ? QStringLiteral("Publish") : QStringLiteral("Archive");
    const QString cancelLabel = QStringLiteral("Cancel");
    const bool confirmed = co_await showAppConfirmDialog(this, title, message, confirmLabel, cancelLabel, !publish);
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    refreshChrome();
    // Taken before the wait because container_ is a member and cannot be read once the screen has
    // been destroyed.
    state::Container &container = container_;
    auto &controller = state::notifierOf(container, adminCourseListControllerProvider);
    // A copy, so that taps on rows during the run do not change which courses are handled.
    const QStringList ids = selected_;
    QCoro::Task<BulkResult> walk = publish ? controller.publishMany(ids) : controller.archiveMany(ids);
    const BulkResult result = co_await std::move(walk);
    // Comes before the check on the screen, because the enrollment list of published courses is
    // out of date even if the user has left this tab.
    container.invalidate(admin_enrollments::publishedCoursesForEnrollmentProvider);
    if (!self) {
        co_return;
    }
    busy_ = false;
    // Selection mode ends even when some courses failed; the message below is then what tells
    // which ones.
    selecting_ = false;
    selected_.clear();
    model_->setSelection({}, false);
    refreshChrome();
    if (result.failures.isEmpty()) {
        AppFeedback::showSuccess(this, bulkResultMessage(publish, result.succeeded, result.failed));
    } else {
        // Not a success: the plain bar names each course that failed and why.
        SnackBarHost &host = SnackBarHost::of(*this);
        host.hideCurrent();
        host.show(SnackBarContent{.message = bulkResultMessage(publish, result.succeeded, result.failures)});
    }
}

} // namespace vardek::admin_courses
