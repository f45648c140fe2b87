/*
 * Loads and updates the paged list of users. The setters store a filter in filters_ and reload
 * page 1, while loadMore() asks for later pages with the same options; the paging itself is left
 * to the base class through readFirstPage() and readNextPage(). Switching one user patches its row
 * in place, whereas switching many reloads the list.
 */
#include "features/administration/users/application/admin_user_list_controller.h"

#include "features/administration/users/application/admin_users_providers.h"

namespace vardek::admin_users {

namespace {

UserSearchOptions optionsOf(const UserListFilters &filters)
{
    return UserSearchOptions{.limit = AdminUserListController::pageSize,
                             .status = filters.status,
                             .roleId = filters.roleId,
                             .sortBy = filters.sortBy,
                             .sortOrder = filters.sortOrder};
}

// The parameters are taken by value because the coroutine is suspended during the search and must
// own them until it resumes. The filters are stored with the result, so a state tells what it was
// loaded with.
QCoro::Task<AdminUserListState> firstPage(std::shared_ptr<AdminUsersRepository> repository, UserListFilters filters)
{
    const UserSearchOptions options = optionsOf(filters);
    PaginatedResult<AdminUser> page = co_await repository->search(1, filters.search, options);
    co_return AdminUserListState{.items = std::move(page.items), .meta = page.meta, .filters = filters};
}

} // namespace

// filters_ is not reset here, so when a new repository causes a rebuild on the same controller,
// the chosen filters still apply.
QCoro::Task<AdminUserListState> AdminUserListController::build()
{
    repository_ = ref().watch(adminUsersRepositoryProvider);
    return firstPage(repository_, filters_);
}

QCoro::Task<> AdminUserListController::setSearch(std::optional<QString> search)
{
    filters_.search = std::move(search);
    return reloadFirstPage();
}

QCoro::Task<> AdminUserListController::setStatus(std::optional<AdminUserStatus> status)
{
    filters_.status = status;
    return reloadFirstPage();
}

QCoro::Task<> AdminUserListController::setRoleId(std::optional<QString> roleId)
{
    filters_.roleId = std::move(roleId);
    return reloadFirstPage();
}

// Both fields change before the single reload, so no request goes out with a new column and the
// old direction.
QCoro::Task<> AdminUserListController::setSort(QString sortBy, QString sortOrder)
{
    filters_.sortBy = std::move(sortBy);
    filters_.sortOrder = std::move(sortOrder);
    return reloadFirstPage();
}

QCoro::Task<> AdminUserListController::reloadFirstPage()
{
    // Copies the repository and filters, so a later setter cannot alter a request already
    // prepared.
    auto fetch = [repository = repository_, filters = filters_] { return firstPage(repository, filters); };
    return readFirstPage(std::move(fetch));
}

QCoro::Task<> AdminUserListController::loadMore()
{
    auto fetch = [repository = repository_, filters = filters_](int page) {
        return repository->search(page, filters.search, optionsOf(filters));
    };
    return readNextPage(std::move(fetch));
}

QCoro::Task<AdminUser> AdminUserListController::setUserEnabled(QString userId, bool enabled)
{
    // Held until the coroutine ends, across the wait for the service.
    const auto self = keepAlive();
    auto repository = repository_;
    AdminUser user;
    if (enabled) {
        user = co_await repository->enable(userId);
    } else {
        user = co_await repository->disable(userId);
    }
    // The list may have been reset or be without data after the wait, so both are checked before
    // it is read. The filters are not applied again: under a status filter, a switched user keeps
    // its row until the next reload.
    if (mounted() && state().isData()) {
        AdminUserListState next = *state().valueOrNull();
        for (qsizetype i = 0; i < next.items.size(); ++i) {
            if (next.items.at(i).id == user.id) {
                next.items.replace(i, user);
            }
        }
        setData(std::move(next));
    }
    co_return user;
}

QCoro::Task<SwitchCounts> AdminUserListController::setUsersEnabled(QStringList userIds, bool enabled)
{
    const auto self = keepAlive();
    auto repository = repository_;
    SwitchCounts counts;
    // A failure does not stop the loop: with three ids and the second failing, the third is still
    // tried and the counts are 2 succeeded, 1 failed. An id given twice is called and counted
    // twice.
    for (const QString &id : userIds) {
        try {
            if (enabled) {
                (void)co_await repository->enable(id);
            } else {
                (void)co_await repository->disable(id);
            }
            ++counts.succeeded;
        } catch (...) {
            ++counts.failed;
        }
    }
    // The returned users were discarded above, so the rows are read again; this happens even for
    // an empty list of ids.
    if (mounted()) {
        co_await reloadFirstPage();
    }
    co_return counts;
}

} // namespace vardek::admin_users
