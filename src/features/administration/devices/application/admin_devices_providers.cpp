/*
 * Looks up the users matching one search text page by page: build() reads page 1 from the watched
 * repository, and loadMore() lets readNextPage() fetch further pages with the same search.
 */
#include "features/administration/devices/application/admin_devices_providers.h"

#include "features/administration/users/application/admin_users_providers.h"

namespace vardek::admin_devices {

AdminUserLookupController::AdminUserLookupController(QString search)
    : search_(std::move(search))
{
}

QCoro::Task<UserLookupState> AdminUserLookupController::build()
{
    repository_ = ref().watch(admin_users::adminUsersRepositoryProvider);
    // Takes its values as parameters, which the coroutine keeps; captures would vanish with this
    // lambda when build() returns, before the search finishes.
    auto read = [](std::shared_ptr<admin_users::AdminUsersRepository> repository,
                   QString search) -> QCoro::Task<UserLookupState> {
        co_return UserLookupState::fromPage(co_await repository->search(1, search));
    };
    return read(repository_, search_);
}

QCoro::Task<> AdminUserLookupController::loadMore()
{
    auto fetch = [repository = repository_, search = search_](int page) { return repository->search(page, search); };
    return readNextPage(std::move(fetch));
}

} // namespace vardek::admin_devices
