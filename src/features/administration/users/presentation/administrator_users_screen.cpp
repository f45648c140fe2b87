/*
 * Builds the users page and keeps it in step with the list controller: search, chips, sort and
 * scrolling send requests to it, and showList paints the state that comes back through the
 * binding. One row model feeds both the table and the cards, and layOutRows picks between them by
 * page width. The screen itself holds the sort, the selected ids and the busy flag; after a change
 * of selection or busy state, refreshChrome derives titles, buttons and highlights from them.
 * Enabling and disabling run as coroutines, which check that the screen still exists after a wait
 * before they touch it again.
 */
#include "features/administration/users/presentation/administrator_users_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/router/app_routes.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/theme/tooltip_delay.h"
#include "core/errors/error_presenter.h"
#include "core/network/api_exception.h"
#include "core/state/bind.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/fields/filter_bar.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/lists/data_table.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "features/administration/shared/presentation/refresh_key.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/domain/user_list_rules.h"
#include "features/administration/users/presentation/admin_user_form.h"
#include "features/administration/users/presentation/bulk_user_dialogs.h"
#include "features/administration/users/presentation/user_card_delegate.h"
#include "features/administration/users/presentation/user_rows_model.h"
#include "features/administration/users/presentation/user_table_delegate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vardek::admin_users {

using namespace std::chrono_literals;

// Widgets, models and delegates are built first and the two providers are bound near the end,
// because showList and showRoleChips write to nearly all of them through plain pointers. Moving a
// binding up would risk a callback that meets a null pointer.
AdministratorUsersScreen::AdministratorUsersScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *appBar = new AppPageAppBar(this);
    appBar->setAutomaticallyImplyLeading(false);
    title_ = new QLabel(appBar);
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("users-title"));
    appBar->setTitle(title_);
    selectToggle_ = new AppButton(QStringLiteral("Select users"), AppButtonVariant::tertiary,
                                  [this] { setSelecting(!selecting_); }, appBar);
    selectToggle_->setObjectName(QStringLiteral("users-select-toggle"));
    auto openImport = [this] { showBulkImportDialog(this, container_); };
    auto openExport = [this] {
        // The filters are read when the button is pressed, not when it is built, so the dialog
        // opens with those of the list last loaded. Before a first load there are none. Of the
        // filters, the search text and the status are handed over.
        const std::optional<UserListFilters> filters =
            loaded_ ? std::optional<UserListFilters>(loaded_->filters) : std::nullopt;
        showBulkExportDialog(this, container_, filters ? filters->search : std::nullopt,
                             filters ? filters->status : std::nullopt);
    };
    importButton_ = new AppButton(QStringLiteral("Bulk import"), AppButtonVariant::tertiary, openImport, appBar);
    importButton_->setObjectName(QStringLiteral("users-import"));
    exportButton_ = new AppButton(QStringLiteral("Bulk export"), AppButtonVariant::tertiary, openExport, appBar);
    exportButton_->setObjectName(QStringLiteral("users-export"));
    // Below 600 px one menu holds both.
    fileMenu_ = new AppPopupMenuButton(
        [] {
            return QList<AppMenuEntry *>{new AppPopupMenuItem(QStringLiteral("import"), QStringLiteral("Bulk import")),
                                         new AppPopupMenuItem(QStringLiteral("export"), QStringLiteral("Bulk export"))};
        },
        [openImport, openExport](const QVariant &value) {
            if (value.toString() == u"import") {
                openImport();
            } else if (value.toString() == u"export") {
                openExport();
            }
        },
        appBar);
    fileMenu_->setObjectName(QStringLiteral("users-file-menu"));
    fileMenu_->setTooltip(QStringLiteral("Import and export"));
    appBar->setActions(
        {selectToggle_, importButton_, exportButton_, fileMenu_, new admin_shared::LogoutAction(container, appBar)});
    page->addWidget(appBar);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 8, 24, 0);
    column->setSpacing(8);
    header_ = new AppPageHeader(QStringLiteral("Users"), body);
    newUser_ = new AppButton(QStringLiteral("New user"), AppButtonVariant::primary,
                             [this] { showAdminUserFormDialog(this, container_); });
    newUser_->setObjectName(QStringLiteral("users-new"));
    newUser_->setIcon(kitGlyph(KitGlyph::personAdd));
    header_->setTrailing(newUser_);
    column->addWidget(header_);
    filterBar_ = new AppFilterBar(QStringLiteral("Search by name or email"), body);
    filterBar_->setObjectName(QStringLiteral("users-filters"));
    search_ = filterBar_->searchField();
    search_->setObjectName(QStringLiteral("users-search"));
    connect(filterBar_, &AppFilterBar::searchChanged, this, [this](const QString &text) { onSearchChanged(text); });
    filterBar_->summaryLabel()->setObjectName(QStringLiteral("users-count"));
    count_ = filterBar_->summaryLabel();
    column->addWidget(filterBar_);
    // This first call creates the three status chips, with no role chips yet as roles_ is empty.
    // It has to come before the list is bound, since showList sets the selected state of all_,
    // active_ and disabled_ without a null check.
    showRoleChips();

    // The body: the first load's placeholder, the error view, the empty view or the rows.
    bodyStack_ = new QStackedWidget(body);
    loading_ = new AppLoadingIndicator(AppProgressRing::Size::centred, 24, bodyStack_);
    loading_->setObjectName(QStringLiteral("users-loading"));
    bodyStack_->addWidget(loading_);
    error_ = new ErrorView(QString(), [this] { list().reloadFirstPage(); }, bodyStack_);
    admin_shared::RefreshKey::install(this, [this] { list().reloadFirstPage(); });
    error_->setObjectName(QStringLiteral("users-error"));
    bodyStack_->addWidget(error_);
    empty_ = new EmptyStateView(QStringLiteral("No users found"), QStringLiteral("No users match this search."), bodyStack_);
    empty_->setObjectName(QStringLiteral("users-empty"));
    bodyStack_->addWidget(empty_);
    rowsPage_ = new QWidget(bodyStack_);
    auto *rowsColumn = new QVBoxLayout(rowsPage_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    bodyStack_->addWidget(rowsPage_);
    column->addWidget(bodyStack_, 1);

    table_ = new AppDataTable({}, {}, rowsPage_);
    table_->setObjectName(QStringLiteral("users-table"));
    rowsModel_ = new UserRowsModel(table_);
    table_->setModel(rowsModel_);
    tableDelegate_ = new UserTableDelegate(table_);
    // These three columns are painted by the delegate, which is told of selection mode and the
    // selected ids in syncTableSelection. The other columns keep the table's own drawing.
    for (int column : {int(UserRowsModel::nameColumn), int(UserRowsModel::statusColumn), int(UserRowsModel::switchColumn)}) {
        table_->setItemDelegateForColumn(column, tableDelegate_);
    }
    // Within the body's 24 px side margins a page has to be at least 988 px wide to give the table
    // 940 px. At 900 px, where the table first appears, the body has 852 px, so the minimum is
    // wider than the room.
    table_->setMinWidth(940);
    // The e-mail is cut at 300 px (its tooltip, after half a second, holds all of it); the roles
    // at 160 px.
    table_->setColumnTextMaxWidth(UserRowsModel::emailColumn, 300);
    table_->setColumnTextMaxWidth(UserRowsModel::rolesColumn, 160);
    setTooltipDelay(table_->viewport(), 500);
    table_->setUniformRowHeights(true);
    table_->setRowTapEnabled(true);
    table_->horizontalHeader()->setSectionsClickable(true);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Name, Email, Created and Last login sort; Status and Roles do not.
        static const QHash<int, UserSortField> sortable{{UserRowsModel::nameColumn, UserSortField::name},
                                                        {UserRowsModel::emailColumn, UserSortField::email},
                                                        {UserRowsModel::createdColumn, UserSortField::created},
                                                        {UserRowsModel::lastLoginColumn, UserSortField::lastLogin}};
        // A section missing from the map is ignored, so a click on the heading of the switch
        // column does nothing either.
        if (const auto found = sortable.constFind(section); found != sortable.cend()) {
            tapSortField(*found);
        }
    });
    // rowClicked reports a row but no column, so the column is remembered from the press that
    // comes before the click. Without it a click on the switch could not be told from a click on
    // the rest of the row.
    connect(table_, &QAbstractItemView::pressed, this, [this](const QModelIndex &index) { pressedColumn_ = index.column(); });
    connect(table_, &AppDataTable::rowClicked, this,
            [this](int row) { pressRow(row, pressedColumn_ == UserRowsModel::switchColumn); });
    auto *scroll = new QScrollArea(rowsPage_);
    scroll->setObjectName(QStringLiteral("users-table-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 96);
    // The table and its progress ring share one scrolled widget, so the ring stands below the last
    // row and the outer scroll bar is the one that tells how near the end is.
    innerColumn->addWidget(table_);
    tableMore_ = new AppLoadingIndicator(AppProgressRing::Size::small, 12, inner);
    tableMore_->setObjectName(QStringLiteral("users-loading-more"));
    innerColumn->addWidget(tableMore_);
    innerColumn->addStretch(1);
    scroll->setWidget(inner);
    rowsColumn->addWidget(scroll, 1);
    tableScroll_ = scroll;
    // Scrolling near the end, or rows that do not fill the view, ask for the next page.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { loadMoreNearEnd(tableScroll_->verticalScrollBar()); });
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { loadMoreNearEnd(tableScroll_->verticalScrollBar()); });

    // Below 900 px the same rows as painted cards: a grid from 720 px, else a list.
    cards_ = new QListView(rowsPage_);
    cards_->setObjectName(QStringLiteral("users-cards"));
    cards_->setFrameShape(QFrame::NoFrame);
    // The view may measure one card and use that size for the rest, which holds only while the
    // delegate gives cards of equal size in the current layout.
    cards_->setUniformItemSizes(true);
    cards_->setSelectionMode(QAbstractItemView::NoSelection);
    cards_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    cards_->setMouseTracking(true);
    cards_->viewport()->setCursor(Qt::PointingHandCursor);
    cardDelegate_ = new AdminUserTile(cards_);
    cards_->setItemDelegate(cardDelegate_);
    cards_->setModel(rowsModel_);
    // clicked carries an index but no position, so the pointer is read from the cursor and mapped
    // to the viewport, the coordinates visualRect uses. A point inside the delegate's switch
    // rectangle counts as a press on the switch, any other as a tap on the card.
    connect(cards_, &QListView::clicked, this, [this](const QModelIndex &index) {
        const QPoint at = cards_->viewport()->mapFromGlobal(QCursor::pos());
        pressRow(index.row(), cardDelegate_->switchRect(cards_->visualRect(index)).contains(at));
    });
    connect(cards_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { loadMoreNearEnd(cards_->verticalScrollBar()); });
    connect(cards_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { loadMoreNearEnd(cards_->verticalScrollBar()); });
    rowsColumn->addWidget(cards_, 1);
    cardsMore_ = new AppLoadingIndicator(AppProgressRing::Size::small, 12, rowsPage_);
    cardsMore_->setObjectName(QStringLiteral("users-cards-loading-more"));
    cardsMore_->hide();
    rowsColumn->addWidget(cardsMore_);
    page->addWidget(body, 1);

    // This button is a child of the page but in no layout, so it floats over the rows. Its
    // position comes from placeFloatingButton and has to be computed again when the page changes
    // size.
    floatingNewUser_ = new AppButton(QStringLiteral("New user"), AppButtonVariant::primary,
                                     [this] { showAdminUserFormDialog(this, container_); }, this);
    floatingNewUser_->setObjectName(QStringLiteral("users-new-floating"));
    floatingNewUser_->setIcon(kitGlyph(KitGlyph::personAdd));

    selectionBar_ = new QWidget(this);
    auto *bar = new QHBoxLayout(selectionBar_);
    bar->setContentsMargins(24, 12, 24, 12);
    enable_ = new AppButton(QStringLiteral("Enable"), AppButtonVariant::primary, [this] { bulkSetEnabled(true); }, selectionBar_);
    enable_->setIcon(kitGlyph(KitGlyph::check));
    disable_ = new AppButton(QStringLiteral("Disable"), AppButtonVariant::secondary, [this] { bulkSetEnabled(false); },
                             selectionBar_);
    bar->addWidget(enable_, 1);
    bar->addWidget(disable_, 1);
    page->addWidget(selectionBar_);

    state::bind(this, container_, adminUserListControllerProvider,
                [this](const state::AsyncValue<AdminUserListState> &value) { showList(value); });
    // One chip per role in the service's order; none while the roles load or when they failed.
    state::bind(this, container_, adminRolesProvider, [this](const state::AsyncValue<QList<RoleSummary>> &value) {
        const QList<RoleSummary> *roles = value.valueOrNull();
        // A value that comes together with an error is treated as a failure: the roles are emptied
        // and the role chips go, while the status chips stay.
        roles_ = roles && !value.isError() ? *roles : QList<RoleSummary>{};
        showRoleChips();
    });
    // Passing the sort already in force sets the header arrow without sending anything to the
    // controller, because applySort finds no change.
    applySort(sort_);
    refreshChrome();
}

// Defined here rather than in the header because debounce_ is a unique_ptr to TimerHandle, which
// the header only declares; deleting it needs the full type.
AdministratorUsersScreen::~AdministratorUsersScreen() = default;

AdminUserListController &AdministratorUsersScreen::list()
{
    return state::notifierOf(container_, adminUserListControllerProvider);
}

// Typing replaces the held timer handle, and the search uses the text captured at that keystroke.
// When the timer fires, the text is trimmed: " ann " searches for "ann", while blanks alone or an
// empty field clear the search filter. The QPointer covers a timer that fires after the screen is
// gone.
void AdministratorUsersScreen::onSearchChanged(const QString &text)
{
    Clock *clock = container_.read(clockProvider);
    QPointer<AdministratorUsersScreen> self(this);
    debounce_ = clock->schedule(400ms, [self, text] {
        if (!self) {
            return;
        }
        const QString trimmed = text.trimmed();
        self->list().setSearch(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    });
}

// An error is tested first, so it replaces the rows even if the value still carries older data.
// The error and loading branches leave loaded_ and rows_ as they were, so the export dialog and
// the role chips go on using the filters of the last list that loaded.
void AdministratorUsersScreen::showList(const state::AsyncValue<AdminUserListState> &value)
{
    if (value.isError()) {
        error_->setMessage(ErrorPresenter::messageFor(value.error()));
        error_->setRetryEnabled(true);
        bodyStack_->setCurrentWidget(error_);
        // No count of users stands over a list that failed.
        filterBar_->setSummary(QString());
        return;
    }
    const AdminUserListState *loaded = value.valueOrNull();
    if (!loaded) {
        bodyStack_->setCurrentWidget(loading_);
        filterBar_->setSummary(QString());
        return;
    }
    // The copies are taken before the calls below, which read them: syncTableSelection looks up
    // ids in rows_ and needs the model to hold the same rows, and layOutRows reads loadingMore
    // from loaded_.
    loaded_ = *loaded;
    rows_ = loaded->items;
    rowsModel_->setUsers(rows_);
    syncTableSelection();
    bodyStack_->setCurrentWidget(rows_.isEmpty() ? static_cast<QWidget *>(empty_) : rowsPage_);
    layOutRows(width());
    // Without paging data the total is unknown, so the summary is left blank rather than showing
    // the number of rows loaded so far.
    filterBar_->setSummary(loaded->meta ? userCountText(loaded->meta->totalItems) : QString());
    // The table's ring needs no width test because it lies inside the table's scroll area and is
    // hidden with it. The cards' ring stands beside the cards in the layout, so it has to be kept
    // off the table layout here.
    tableMore_->setVisible(loaded->loadingMore);
    cardsMore_->setVisible(loaded->loadingMore && width() < 900);
    all_->setSelected(!loaded->filters.status);
    active_->setSelected(loaded->filters.status == AdminUserStatus::active);
    disabled_->setSelected(loaded->filters.status == AdminUserStatus::disabled);
    for (AppChoiceChip *chip : roleChips_) {
        chip->setSelected(loaded->filters.roleId == chip->property("roleId").toString());
    }
}

// Runs on scrolling and on a change of range. With a maximum of 1000, a value of 760 leaves 240 px
// and asks for the next page; 759 leaves 241 and does not. Rows that fit the view give a maximum
// of 0, which also asks, so short pages go on loading as the range changes.
void AdministratorUsersScreen::loadMoreNearEnd(const QScrollBar *bar)
{
    // Only the rows on screen count (the table or the cards).
    const QWidget *view = bar == tableScroll_->verticalScrollBar() ? static_cast<QWidget *>(tableScroll_) : cards_;
    if (!view->isVisible()) {
        return;
    }
    // A page already on its way is not asked for twice. After a failed page the scroll signals
    // stop asking, as otherwise each small movement near the end would send the same request
    // again.
    if (!loaded_ || !loaded_->hasMore() || loaded_->loadingMore || loaded_->loadMoreFailed) {
        return;
    }
    if (bar->maximum() - bar->value() <= 240) {
        list().loadMore();
    }
}

// Rebuilds the table's selection from the ids, since a user's row number can change with a new
// sort, filter or page. Ids that are not among the loaded rows stay in selected_ but highlight
// nothing. Outside selection mode the range is empty, and ClearAndSelect then removes the old
// highlight.
void AdministratorUsersScreen::syncTableSelection()
{
    QItemSelection rows;
    if (selecting_ && !selected_.isEmpty()) {
        for (int row = 0; row < rows_.size(); ++row) {
            if (selected_.contains(rows_.at(row).id)) {
                rows.select(rowsModel_->index(row, 0), rowsModel_->index(row, rowsModel_->columnCount() - 1));
            }
        }
    }
    table_->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    tableDelegate_->setSelecting(selecting_);
    tableDelegate_->setSelectedIds(selected_);
    table_->viewport()->update();
}

void AdministratorUsersScreen::showRoleChips()
{
    // The status chips stay; the role chips follow the roles.
    if (!all_) {
        all_ = new AppChoiceChip(QStringLiteral("All"), false, [this] { list().setStatus(std::nullopt); });
        active_ = new AppChoiceChip(QStringLiteral("Active"), false, [this] { list().setStatus(AdminUserStatus::active); });
        disabled_ = new AppChoiceChip(QStringLiteral("Disabled"), false,
                                      [this] { list().setStatus(AdminUserStatus::disabled); });
    }
    QList<QWidget *> chips{all_, active_, disabled_};
    roleChips_.clear();
    for (const RoleSummary &role : roles_) {
        const QString roleId = role.id;
        // The chip starts from the loaded filter because the roles may arrive after the list, when
        // showList has already marked the chips it knew.
        auto *chip = new AppChoiceChip(role.name, loaded_ && loaded_->filters.roleId == roleId, [this, roleId] {
            // The filter is looked up at the tap, not when the chip was made. Tapping the chip of
            // the role in force clears the filter, and tapping another replaces it, so one role at
            // most is filtered at a time.
            const bool isFilter = loaded_ && loaded_->filters.roleId == roleId;
            list().setRoleId(isFilter ? std::nullopt : std::optional<QString>(roleId));
        });
        // showList reads this property to match a chip to the filter by id, as two roles could
        // share a name.
        chip->setProperty("roleId", roleId);
        chips.append(chip);
        roleChips_.append(chip);
    }
    filterBar_->setFilters(chips);
}

void AdministratorUsersScreen::showSortMenu(bool shown)
{
    // Resizing calls this again and again; a menu that is already in the wanted state is left
    // alone, so an open menu is not rebuilt under the pointer.
    if (shown == (sortMenu_ != nullptr)) {
        return;
    }
    if (!shown) {
        // The pointer is cleared as the button is handed back, because applySort uses it to decide
        // whether there is a label to update.
        sortMenu_ = nullptr;
        filterBar_->setSortMenu(nullptr);
        return;
    }
    sortMenu_ = new QToolButton;
    sortMenu_->setObjectName(QStringLiteral("users-sort"));
    sortMenu_->setToolTip(QStringLiteral("Sort"));
    sortMenu_->setIcon(kitGlyph(KitGlyph::sort));
    sortMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sortMenu_->setPopupMode(QToolButton::InstantPopup);
    if (sortMenu_) {
        sortMenu_->setText(menuEntry(sort_.field, sort_.order));
    }
    auto *sortEntries = new QMenu(sortMenu_);
    for (const QString &value : userSortMenuValues()) {
        const UserSort entry = userSortFromMenuValue(value);
        QAction *action = sortEntries->addAction(menuEntry(entry.field, entry.order));
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { chooseSortMenuValue(value); });
    }
    sortMenu_->setMenu(sortEntries);
    filterBar_->setSortMenu(sortMenu_);
}

void AdministratorUsersScreen::onRowTapped(int row)
{
    if (row < 0 || row >= rows_.size()) {
        return;
    }
    if (selecting_) {
        setSelected(rows_.at(row).id, !selected_.contains(rows_.at(row).id));
    } else {
        openUser(rows_.at(row));
    }
}

void AdministratorUsersScreen::openUser(const AdminUser &user)
{
    // The workspace reloads the list itself when it changed something.
    if (QWidget *focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    container_.read(routerProvider)->push(AppRoutes::adminUserDetailPath(user.id), QVariant::fromValue(user));
}

// Both the table and the cards end here. In selection mode the switch loses its own meaning and a
// press on it selects the row like any other tap. A row outside the current list is ignored.
void AdministratorUsersScreen::pressRow(int row, bool onSwitch)
{
    if (row < 0 || row >= rows_.size()) {
        return;
    }
    if (onSwitch && !selecting_) {
        const AdminUser user = rows_.at(row);
        // Any status other than active asks for enabling, so just an active user leads to the
        // question before disabling.
        confirmThenSetEnabled(user, user.status != AdminUserStatus::active);
        return;
    }
    onRowTapped(row);
}

// The user is taken by value because the coroutine may wait on the dialog or the request while
// showList replaces rows_; a reference into that list could be left dangling. On success nothing
// is painted here: the switch changes when the list delivers its new state.
QCoro::Task<> AdministratorUsersScreen::confirmThenSetEnabled(AdminUser user, bool enabled)
{
    QPointer<AdministratorUsersScreen> self(this);
    if (QWidget *focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    if (!enabled) {
        const bool confirmed = co_await confirmDisableUser(this);
        if (!confirmed || !self) {
            co_return;
        }
    }
    try {
        const QString id = user.id;
        (void)co_await list().setUserEnabled(id, enabled);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
}

// The width is a parameter so that a resize can pass the event's size. From 900 px the table
// shows, from 720 to 899 px the card grid, and below that a single column of cards.
void AdministratorUsersScreen::layOutRows(int width)
{
    const bool table = width >= 900;
    const bool grid = !table && width >= 720;
    tableScroll_->setVisible(table);
    cards_->setVisible(!table);
    cardsMore_->setVisible(!table && loaded_ && loaded_->loadingMore);
    cardDelegate_->setGrid(grid);
    cards_->setViewMode(grid ? QListView::IconMode : QListView::ListMode);
    cards_->setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    cards_->setWrapping(grid);
    cards_->setResizeMode(QListView::Adjust);
    // Icon mode by default lets the user drag items about; static movement keeps the cards in
    // their cells.
    cards_->setMovement(QListView::Static);
    cards_->setSpacing(6); // 12 px between cards
    if (grid) {
        // The body less its 24 px margins and the scroll bar (the view may not have its new size yet).
        const int available = width - 48 - cards_->verticalScrollBar()->sizeHint().width();
        // The division counts cards of full width with 12 px between them, and at least one. If
        // the maximum were 340 and 692 px were available, (692 + 12) / 352 gives 2 cards. Each is
        // then (692 - 24) / 2 = 334 px wide, and two cells of 346 px fill the 692 px exactly.
        const int perRow = std::max(1, (available + 12) / (AdminUserTile::maxGridCardWidth + 12));
        const int cardWidth = std::min(AdminUserTile::maxGridCardWidth, (available - 12 * perRow) / perRow);
        cards_->setGridSize(QSize(cardWidth + 12, AdminUserTile::gridCardHeight + 12));
    } else {
        // An empty size turns the grid off, so that the list does not keep the cell size of an
        // earlier, wider layout.
        cards_->setGridSize({});
    }
    cards_->doItemsLayout();
}

void AdministratorUsersScreen::tapSortField(UserSortField field)
{
    applySort(sort_.tapped(field));
}

void AdministratorUsersScreen::chooseSortMenuValue(const QString &value)
{
    applySort(userSortFromMenuValue(value));
}

// The comparison has to come before sort_ is overwritten. An unchanged sort still refreshes the
// arrow and the label but sends no request, so choosing the current menu entry again does not
// reload the list.
void AdministratorUsersScreen::applySort(UserSort sort)
{
    const bool changed = !(sort == sort_);
    sort_ = std::move(sort);
    // These column numbers have to match the positions of the same fields in UserRowsModel, which
    // the header click handler names by constant. Reordering the model's columns means changing
    // them here too, or the arrow lands on the wrong heading.
    static const QHash<UserSortField, int> columns{{UserSortField::name, 0},
                                                   {UserSortField::email, 1},
                                                   {UserSortField::created, 4},
                                                   {UserSortField::lastLogin, 5}};
    rowsModel_->setSortColumn(columns.value(sort_.field), sort_.order == QStringLiteral("asc"));
    if (sortMenu_) {
        sortMenu_->setText(menuEntry(sort_.field, sort_.order));
    }
    if (changed) {
        list().setSort(sortKey(sort_.field), sort_.order);
    }
}

void AdministratorUsersScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The sort menu serves the layouts below 900 px; wider, the table's headers sort.
    showSortMenu(event->size().width() < 900);
    layOutRows(event->size().width());
    refreshChrome();
}

// Puts the button 24 px from the right and bottom edges. On a page of 800 by 600 px, a button of
// 120 by 40 px with no selection bar showing has its top left corner at 656, 536.
void AdministratorUsersScreen::placeFloatingButton()
{
    const QSize size = floatingNewUser_->sizeHint();
    const int bottom = selectionBar_->isVisible() ? selectionBar_->height() : 0;
    floatingNewUser_->setGeometry(width() - 24 - size.width(), height() - bottom - 24 - size.height(), size.width(),
                                  size.height());
}

// Entering and leaving both empty the selection. Code that selects users itself therefore has to
// turn the mode on first and add the ids afterwards.
void AdministratorUsersScreen::setSelecting(bool selecting)
{
    selecting_ = selecting;
    selected_.clear();
    refreshChrome();
}

// An id is held at most once, so the size of the list is the number shown in the title. Removing
// an id that is not selected changes nothing.
void AdministratorUsersScreen::setSelected(const QString &userId, bool selected)
{
    if (selected && !selected_.contains(userId)) {
        selected_.append(userId);
    } else if (!selected) {
        selected_.removeAll(userId);
    }
    refreshChrome();
}

void AdministratorUsersScreen::refreshChrome()
{
    title_->setText(selecting_ ? QString::number(selected_.size()) + QStringLiteral(" selected") : QString());
    selectToggle_->setLabel(selecting_ ? QStringLiteral("Cancel selection") : QStringLiteral("Select users"));
    // While a bulk change runs the toggle is locked along with the two bar buttons, so the mode
    // cannot be left by hand until the result is in.
    selectToggle_->setEnabled(!busy_);
    const bool wide = width() >= 600;
    importButton_->setVisible(!selecting_ && wide);
    exportButton_->setVisible(!selecting_ && wide);
    fileMenu_->setVisible(!selecting_ && !wide);
    header_->setVisible(!selecting_);
    // This button needs no test for selection mode because it sits in the page header, which is
    // hidden as a whole two steps earlier in that mode.
    newUser_->setVisible(width() >= 900);
    floatingNewUser_->setVisible(!selecting_ && width() < 900);
    selectionBar_->setVisible(selecting_);
    // Placed also while the page is not shown yet (a tab built before its first visit): else it
    // would appear at the page's top left corner, over the app bar.
    if (!floatingNewUser_->isHidden()) {
        placeFloatingButton();
        floatingNewUser_->raise();
    }
    enable_->setLoading(busy_);
    enable_->setEnabled(!selected_.isEmpty() && !busy_);
    disable_->setEnabled(!selected_.isEmpty() && !busy_);
    // The card delegate works from its own selection data, so it is told of the change and the
    // viewport repainted; the table gets the same through syncTableSelection.
    cardDelegate_->setSelection(selecting_, selected_);
    cards_->viewport()->update();
    syncTableSelection();
}

// Does nothing with an empty selection or while an earlier bulk change is running. Enabling starts
// at once, and disabling waits for the answer first; on a refusal the selection stays as it was.
QCoro::Task<> AdministratorUsersScreen::bulkSetEnabled(bool enabled)
{
    if (selected_.isEmpty() || busy_) {
        co_return;
    }
    QPointer<AdministratorUsersScreen> self(this);
    if (!enabled) {
        const bool confirmed = co_await showAppConfirmDialog(
            this, QStringLiteral("Disable selected users?"),
            QStringLiteral("These users will not be able to sign in until they are re-enabled."), QStringLiteral("Disable"),
            QStringLiteral("Cancel"), true);
        if (!confirmed || !self) {
            co_return;
        }
    }
    busy_ = true;
    refreshChrome();
    // Rows can still be tapped during the request, which changes selected_, so the request works
    // on its own copy of the ids.
    const QStringList ids = selected_;
    const SwitchCounts counts = co_await list().setUsersEnabled(ids, enabled);
    if (!self) {
        co_return;
    }
    // The flag is lowered before leaving selection mode because setSelecting calls refreshChrome,
    // which reads it. In the reverse order the toggle would stay locked and the Enable button
    // would go on showing its progress until something else refreshed them.
    busy_ = false;
    setSelecting(false);
    // The failed count goes in before the succeeded one. The message brings its own tone, which
    // decides how it is shown below.
    const FeedbackMessage message = bulkSwitchMessage(enabled, counts.failed, counts.succeeded);
    switch (message.tone) {
    case FeedbackTone::success:
        AppFeedback::showSuccess(this, message.text);
        break;
    case FeedbackTone::info:
        AppFeedback::showInfo(this, message.text);
        break;
    case FeedbackTone::error:
        // The error snack bar with the counts.
        ErrorPresenter::showSnackBar(this, ApiException(ErrorCode::unknown, message.text));
        break;
    }
}

} // namespace vardek::admin_users
