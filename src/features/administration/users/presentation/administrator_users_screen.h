#pragma once

// Tab 3 of the administrator shell: the users list with a debounced search, status and role
// filters, the sort (table headings from 900 px, a menu below), the count of matching users, the
// next page read when the rows are scrolled near their end, one user's enable switch (asking
// before it switches off), selection mode with bulk enable and disable, and the bulk import and
// export dialogs. From 900 px the rows are a table; below, painted user cards (a grid from
// 720 px), with "New user" as a floating button.

#include "features/administration/users/application/admin_user_list_controller.h"
#include "features/administration/users/domain/user_list_rules.h"

#include <QWidget>

#include <memory>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QListView;
class QScrollArea;
class QScrollBar;
class QStackedWidget;
class QToolButton;

namespace vardek {
class AppButton;
class AppChoiceChip;
class AppDataTable;
class AppFilterBar;
class AppPageHeader;
class AppPopupMenuButton;
class AppSearchField;
class EmptyStateView;
class ErrorView;
class TimerHandle;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_users {

class AdminUserTile;
class UserRowsModel;
class UserTableDelegate;

class AdministratorUsersScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdministratorUsersScreen(state::Container &container, QWidget *parent = nullptr);
    ~AdministratorUsersScreen() override;

    bool isSelecting() const { return selecting_; }
    const QStringList &selectedIds() const { return selected_; }
    void setSelecting(bool selecting);
    void setSelected(const QString &userId, bool selected);
    // The bulk switch of selection mode (asks first when disabling).
    QCoro::Task<> bulkSetEnabled(bool enabled);
    // The sort in force on screen (the header arrow and the sort menu's label follow it).
    const UserSort &sort() const { return sort_; }
    // A tap on a sortable header, or a value of the sort menu ("firstName:asc", …).
    void tapSortField(UserSortField field);
    void chooseSortMenuValue(const QString &value);
    // A row's or card's switch: asks first when switching off; a failure is shown and the row
    // keeps its state.
    QCoro::Task<> confirmThenSetEnabled(AdminUser user, bool enabled);
    // The card or table row at `row` as the pointer reaches it: a press on its switch, else a tap.
    void pressRow(int row, bool onSwitch);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AdminUserListController &list();
    void onSearchChanged(const QString &text);
    void showList(const state::AsyncValue<AdminUserListState> &value);
    void refreshChrome();
    void showRoleChips();
    void showSortMenu(bool shown);
    void onRowTapped(int row);
    // Focus leaves any text field; the user's workspace opens with the user as extra.
    void openUser(const AdminUser &user);
    void layOutRows(int width);
    void applySort(UserSort sort);
    void loadMoreNearEnd(const QScrollBar *bar);
    void syncTableSelection();
    void placeFloatingButton();

    state::Container &container_;
    bool selecting_ = false;
    bool busy_ = false;
    QStringList selected_;
    SharedList<AdminUser> rows_;
    std::optional<AdminUserListState> loaded_;
    std::unique_ptr<TimerHandle> debounce_;
    UserSort sort_;
    QList<RoleSummary> roles_;

    QLabel *title_ = nullptr;
    AppButton *selectToggle_ = nullptr;
    AppButton *importButton_ = nullptr;
    AppButton *exportButton_ = nullptr;
    AppPopupMenuButton *fileMenu_ = nullptr;
    AppPageHeader *header_ = nullptr;
    AppButton *newUser_ = nullptr;
    AppButton *floatingNewUser_ = nullptr;
    QStackedWidget *bodyStack_ = nullptr;
    QWidget *rowsPage_ = nullptr;
    ErrorView *error_ = nullptr;
    EmptyStateView *empty_ = nullptr;
    AppFilterBar *filterBar_ = nullptr;
    AppSearchField *search_ = nullptr;
    AppChoiceChip *all_ = nullptr;
    AppChoiceChip *active_ = nullptr;
    AppChoiceChip *disabled_ = nullptr;
    QList<AppChoiceChip *> roleChips_;
    QToolButton *sortMenu_ = nullptr;
    QLabel *count_ = nullptr;
    QWidget *loading_ = nullptr;
    AppDataTable *table_ = nullptr;
    UserTableDelegate *tableDelegate_ = nullptr;
    int pressedColumn_ = -1;
    UserRowsModel *rowsModel_ = nullptr;
    QScrollArea *tableScroll_ = nullptr;
    QListView *cards_ = nullptr;
    AdminUserTile *cardDelegate_ = nullptr;
    QWidget *tableMore_ = nullptr;
    QWidget *cardsMore_ = nullptr;
    QWidget *selectionBar_ = nullptr;
    AppButton *enable_ = nullptr;
    AppButton *disable_ = nullptr;
};

} // namespace vardek::admin_users
