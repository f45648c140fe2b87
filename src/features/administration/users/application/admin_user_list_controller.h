#pragma once

// The users list of the administrators: filters in force (search, status, role, sort), pages in
// the order of state::PagedListNotifier (a new filter starts a generation and only its first page
// lands, the rows on screen staying until then), and the switches of one or many users.

#include "core/network/pagination.h"
#include "core/state/paged_list_notifier.h"
#include "core/state/shared_list.h"
#include "features/administration/users/domain/admin_user.h"

#include <QList>

#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace vardek::admin_users {

class AdminUsersRepository;

struct UserListFilters {
    std::optional<QString> search{};
    std::optional<AdminUserStatus> status{};
    std::optional<QString> roleId{};
    QString sortBy = QStringLiteral("createdAt");
    QString sortOrder = QStringLiteral("desc");
    friend bool operator==(const UserListFilters &, const UserListFilters &) = default;
};

struct AdminUserListState {
    SharedList<AdminUser> items{};
    std::optional<PaginationMeta> meta{};
    bool loadingMore = false;
    bool loadMoreFailed = false;
    // The filters the list was loaded with; they never change within a state.
    UserListFilters filters{};

    bool hasMore() const { return meta && meta->hasMore(); }
    AdminUserListState copyWith(std::optional<SharedList<AdminUser>> newItems, std::optional<PaginationMeta> newMeta,
                                bool newLoadingMore, bool newLoadMoreFailed) const
    {
        return AdminUserListState{newItems ? std::move(*newItems) : items, newMeta ? newMeta : meta, newLoadingMore,
                                  newLoadMoreFailed, filters};
    }
    friend bool operator==(const AdminUserListState &, const AdminUserListState &) = default;
};

struct SwitchCounts {
    int failed = 0;
    int succeeded = 0;
    friend bool operator==(const SwitchCounts &, const SwitchCounts &) = default;
};

class AdminUserListController final : public state::PagedListNotifier<AdminUserListState, AdminUser> {
public:
    static constexpr int pageSize = 20;

    QCoro::Task<AdminUserListState> build() override;

    QCoro::Task<> setSearch(std::optional<QString> search);
    QCoro::Task<> setStatus(std::optional<AdminUserStatus> status);
    QCoro::Task<> setRoleId(std::optional<QString> roleId);
    QCoro::Task<> setSort(QString sortBy, QString sortOrder);
    // Page 1 again with the filters in force; the rows stay until it lands.
    QCoro::Task<> reloadFirstPage();
    QCoro::Task<> loadMore();
    QCoro::Task<> retry() { return loadMore(); }

    // One enable or disable call; every row with that id takes the returned user. A failure
    // reaches the caller and leaves the list as it was.
    QCoro::Task<AdminUser> setUserEnabled(QString userId, bool enabled);
    // One call per id, in order; failures are counted. Then page 1 again.
    QCoro::Task<SwitchCounts> setUsersEnabled(QStringList userIds, bool enabled);

    const UserListFilters &filters() const { return filters_; }

private:
    UserListFilters filters_;
    std::shared_ptr<AdminUsersRepository> repository_;
};

} // namespace vardek::admin_users
