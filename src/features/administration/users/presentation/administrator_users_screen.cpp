#include "features/administration/users/presentation/administrator_users_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/router/app_routes.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/errors/error_presenter.h"
#include "core/network/api_exception.h"
#include "core/state/bind.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/lists/data_table.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/domain/user_list_rules.h"
#include "features/administration/users/presentation/admin_user_form.h"
#include "features/administration/users/presentation/bulk_user_dialogs.h"
#include "features/administration/users/presentation/user_card_delegate.h"
#include "features/administration/users/presentation/user_rows_model.h"

#include <QHBoxLayout>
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

AdministratorUsersScreen::AdministratorUsersScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *appBar = new AppPageAppBar(this);
    appBar->setAutomaticallyImplyLeading(false);
    title_ = new QLabel(appBar);
    title_->setObjectName(QStringLiteral("users-title"));
    appBar->setTitle(title_);
    selectToggle_ = new AppButton(QStringLiteral("Select users"), AppButtonVariant::tertiary,
                                  [this] { setSelecting(!selecting_); }, appBar);
    selectToggle_->setObjectName(QStringLiteral("users-select-toggle"));
    importButton_ = new AppButton(QStringLiteral("Bulk import"), AppButtonVariant::tertiary,
                                  [this] { showBulkImportDialog(this, container_); }, appBar);
    exportButton_ = new AppButton(QStringLiteral("Bulk export"), AppButtonVariant::tertiary, [this] {
        const std::optional<UserListFilters> filters =
            loaded_ ? std::optional<UserListFilters>(loaded_->filters) : std::nullopt;
        showBulkExportDialog(this, container_, filters ? filters->search : std::nullopt,
                             filters ? filters->status : std::nullopt);
    }, appBar);
    appBar->setActions({selectToggle_, importButton_, exportButton_, new admin_shared::LogoutAction(container, appBar)});
    page->addWidget(appBar);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(8);
    column->addWidget(new AppPageHeader(QStringLiteral("Users"), body));
    search_ = new AppSearchField(QStringLiteral("Search by name or email"), false, body);
    search_->setObjectName(QStringLiteral("users-search"));
    connect(search_, &AppSearchField::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    column->addWidget(search_);
    auto *chips = new QHBoxLayout;
    all_ = new AppChoiceChip(QStringLiteral("All"), true, [this] { list().setStatus(std::nullopt); }, body);
    active_ = new AppChoiceChip(QStringLiteral("Active"), false, [this] { list().setStatus(AdminUserStatus::active); }, body);
    disabled_ = new AppChoiceChip(QStringLiteral("Disabled"), false,
                                  [this] { list().setStatus(AdminUserStatus::disabled); }, body);
    chips->addWidget(all_);
    chips->addWidget(active_);
    chips->addWidget(disabled_);
    chipRow_ = chips;
    chips->addStretch(1);
    sortMenu_ = new QToolButton(body);
    sortMenu_->setObjectName(QStringLiteral("users-sort"));
    sortMenu_->setToolTip(QStringLiteral("Sort"));
    sortMenu_->setIcon(QIcon::fromTheme(QStringLiteral("view-sort-ascending")));
    sortMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sortMenu_->setPopupMode(QToolButton::InstantPopup);
    auto *sortEntries = new QMenu(sortMenu_);
    for (const QString &value : userSortMenuValues()) {
        const UserSort entry = userSortFromMenuValue(value);
        QAction *action = sortEntries->addAction(menuEntry(entry.field, entry.order));
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { chooseSortMenuValue(value); });
    }
    sortMenu_->setMenu(sortEntries);
    chips->addWidget(sortMenu_);
    count_ = new QLabel(body);
    count_->setObjectName(QStringLiteral("users-count"));
    chips->addWidget(count_);
    column->addLayout(chips);
    state_ = new QLabel(body);
    state_->setObjectName(QStringLiteral("users-state"));
    state_->setWordWrap(true);
    column->addWidget(state_);
    table_ = new AppDataTable({QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Status"),
                               QStringLiteral("Roles"), QStringLiteral("Created"), QStringLiteral("Last login")},
                              {}, body);
    table_->setObjectName(QStringLiteral("users-table"));
    rowsModel_ = new UserRowsModel(table_);
    table_->setModel(rowsModel_);
    table_->setMinWidth(852);
    table_->setRowTapEnabled(true);
    table_->horizontalHeader()->setSectionsClickable(true);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Name, Email, Created and Last login sort; Status and Roles do not.
        static const QHash<int, UserSortField> sortable{{0, UserSortField::name},
                                                        {1, UserSortField::email},
                                                        {4, UserSortField::created},
                                                        {5, UserSortField::lastLogin}};
        if (const auto found = sortable.constFind(section); found != sortable.cend()) {
            tapSortField(*found);
        }
    });
    connect(table_, &AppDataTable::rowClicked, this, &AdministratorUsersScreen::onRowTapped);
    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->addWidget(table_);
    loadMore_ = new admin_shared::LoadMoreButton([this] { list().loadMore(); }, false, inner);
    innerColumn->addWidget(loadMore_);
    innerColumn->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    tableScroll_ = scroll;

    // Below 900 px the same rows as painted cards: a grid from 720 px, else a list.
    cards_ = new QListView(body);
    cards_->setObjectName(QStringLiteral("users-cards"));
    cards_->setFrameShape(QFrame::NoFrame);
    cards_->setUniformItemSizes(true);
    cards_->setSelectionMode(QAbstractItemView::NoSelection);
    cards_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    cards_->setMouseTracking(true);
    cards_->viewport()->setCursor(Qt::PointingHandCursor);
    cardDelegate_ = new UserCardDelegate(cards_);
    cards_->setItemDelegate(cardDelegate_);
    cards_->setModel(rowsModel_);
    connect(cards_, &QListView::clicked, this, [this](const QModelIndex &index) { onRowTapped(index.row()); });
    // The next page comes when the cards are scrolled to the end.
    connect(cards_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value > 0 && value == cards_->verticalScrollBar()->maximum() && loaded_ && loaded_->hasMore()) {
            list().loadMore();
        }
    });
    column->addWidget(cards_, 1);
    page->addWidget(body, 1);

    auto *newUser = new AppButton(QStringLiteral("New user"), AppButtonVariant::primary,
                                  [this] { showAdminUserFormDialog(this, container_); }, body);
    newUser->setObjectName(QStringLiteral("users-new"));
    column->insertWidget(1, newUser, 0, Qt::AlignRight);

    selectionBar_ = new QWidget(this);
    auto *bar = new QHBoxLayout(selectionBar_);
    enable_ = new AppButton(QStringLiteral("Enable"), AppButtonVariant::primary, [this] { bulkSetEnabled(true); }, selectionBar_);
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
        roles_ = roles && !value.isError() ? *roles : QList<RoleSummary>{};
        showRoleChips();
    });
    applySort(sort_);
    refreshChrome();
}

AdministratorUsersScreen::~AdministratorUsersScreen() = default;

AdminUserListController &AdministratorUsersScreen::list()
{
    return state::notifierOf(container_, adminUserListControllerProvider);
}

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

void AdministratorUsersScreen::showList(const state::AsyncValue<AdminUserListState> &value)
{
    if (const AdminUserListState *loaded = value.valueOrNull(); loaded && !value.isError()) {
        loaded_ = *loaded;
        rows_ = loaded->items;
        rowsModel_->setUsers(rows_);
        table_->setVisible(!rows_.isEmpty());
        layOutRows(width());
        state_->setText(rows_.isEmpty() ? QStringLiteral("No users found\nNo users match this search.") : QString());
        state_->setVisible(rows_.isEmpty());
        count_->setText(loaded->meta ? userCountText(loaded->meta->totalItems) : QString());
        loadMore_->setVisible(loaded->hasMore());
        all_->setSelected(!loaded->filters.status);
        active_->setSelected(loaded->filters.status == AdminUserStatus::active);
        disabled_->setSelected(loaded->filters.status == AdminUserStatus::disabled);
        for (AppChoiceChip *chip : roleChips_) {
            chip->setSelected(loaded->filters.roleId == chip->property("roleId").toString());
        }
    } else if (value.isError()) {
        state_->setText(ErrorPresenter::messageFor(value.error()));
        state_->setVisible(true);
        table_->setVisible(false);
        cards_->setVisible(false);
        loadMore_->setVisible(false);
    } else {
        state_->setText(QStringLiteral("Loading…"));
        state_->setVisible(true);
    }
}

void AdministratorUsersScreen::showRoleChips()
{
    qDeleteAll(roleChips_);
    roleChips_.clear();
    int at = chipRow_->indexOf(disabled_) + 1;
    for (const RoleSummary &role : roles_) {
        const QString roleId = role.id;
        auto *chip = new AppChoiceChip(role.name, loaded_ && loaded_->filters.roleId == roleId, [this, roleId] {
            const bool isFilter = loaded_ && loaded_->filters.roleId == roleId;
            list().setRoleId(isFilter ? std::nullopt : std::optional<QString>(roleId));
        }, disabled_->parentWidget());
        chip->setProperty("roleId", roleId);
        chipRow_->insertWidget(at++, chip);
        roleChips_.append(chip);
    }
}

void AdministratorUsersScreen::onRowTapped(int row)
{
    if (row < 0 || row >= rows_.size()) {
        return;
    }
    if (selecting_) {
        setSelected(rows_.at(row).id, !selected_.contains(rows_.at(row).id));
    } else {
        const AdminUser &user = rows_.at(row);
        container_.read(routerProvider)->push(AppRoutes::adminUserDetailPath(user.id), QVariant::fromValue(user));
    }
}

void AdministratorUsersScreen::layOutRows(int width)
{
    const bool table = width >= 900;
    const bool grid = !table && width >= 720;
    tableScroll_->setVisible(table && !rows_.isEmpty());
    cards_->setVisible(!table && !rows_.isEmpty());
    cardDelegate_->setGrid(grid);
    cards_->setViewMode(grid ? QListView::IconMode : QListView::ListMode);
    cards_->setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    cards_->setWrapping(grid);
    cards_->setResizeMode(QListView::Adjust);
    cards_->setMovement(QListView::Static);
    cards_->setSpacing(6); // 12 px between cards
    if (grid) {
        // The body less its 24 px margins and the scroll bar (the view may not have its new size yet).
        const int available = width - 48 - cards_->verticalScrollBar()->sizeHint().width();
        const int perRow = std::max(1, (available + 12) / (UserCardDelegate::maxGridCardWidth + 12));
        const int cardWidth = std::min(UserCardDelegate::maxGridCardWidth, (available - 12 * perRow) / perRow);
        cards_->setGridSize(QSize(cardWidth + 12, UserCardDelegate::gridCardHeight + 12));
    } else {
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

void AdministratorUsersScreen::applySort(UserSort sort)
{
    const bool changed = !(sort == sort_);
    sort_ = std::move(sort);
    static const QHash<UserSortField, int> columns{{UserSortField::name, 0},
                                                   {UserSortField::email, 1},
                                                   {UserSortField::created, 4},
                                                   {UserSortField::lastLogin, 5}};
    rowsModel_->setSortColumn(columns.value(sort_.field), sort_.order == QStringLiteral("asc"));
    sortMenu_->setText(menuEntry(sort_.field, sort_.order));
    if (changed) {
        list().setSort(sortKey(sort_.field), sort_.order);
    }
}

void AdministratorUsersScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The sort menu serves the layouts below 900 px; wider, the table's headers sort.
    sortMenu_->setVisible(event->size().width() < 900);
    layOutRows(event->size().width());
}

void AdministratorUsersScreen::setSelecting(bool selecting)
{
    selecting_ = selecting;
    selected_.clear();
    refreshChrome();
}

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
    selectToggle_->setEnabled(!busy_);
    importButton_->setVisible(!selecting_);
    exportButton_->setVisible(!selecting_);
    selectionBar_->setVisible(selecting_);
    enable_->setEnabled(!selected_.isEmpty() && !busy_);
    disable_->setEnabled(!selected_.isEmpty() && !busy_);
    cardDelegate_->setSelection(selecting_, selected_);
    cards_->viewport()->update();
}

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
    const QStringList ids = selected_;
    const SwitchCounts counts = co_await list().setUsersEnabled(ids, enabled);
    if (!self) {
        co_return;
    }
    busy_ = false;
    setSelecting(false);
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
