#pragma once

// The providers of user administration: the one repository and the roles, read once per session.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/administration/users/data/admin_users_repository_impl.h"

#include <memory>

namespace vardek::admin_users {

// The one AdminUsersRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<AdminUsersRepository>> adminUsersRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminUsersRepository> {
        return std::make_shared<AdminUsersRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminUsersRepositoryProvider"}};

// The service's roles, read once and kept until the session changes.
inline const state::FutureProvider<QList<RoleSummary>> adminRolesProvider{
    [](state::Ref ref) -> QCoro::Task<QList<RoleSummary>> {
        auto repository = ref.watch(adminUsersRepositoryProvider);
        co_return co_await repository->listRoles();
    },
    {.name = "adminRolesProvider", .sessionRank = state::session_rank::administration + 5}};

} // namespace vardek::admin_users

#include "features/administration/users/application/admin_user_list_controller.h"

namespace vardek::admin_users {

// The users list; kept while the app runs (it survives switching tabs), reset with the session.
inline const state::AsyncNotifierProvider<AdminUserListController> adminUserListControllerProvider{
    {.name = "adminUserListControllerProvider", .sessionRank = state::session_rank::administration + 1}};

} // namespace vardek::admin_users
