#pragma once

// The providers of device administration: the repository, one user's devices and the user
// look-up of the devices screen.

#include "core/network/network_providers.h"
#include "core/state/paged_list_notifier.h"
#include "core/state/paginated_list_controller.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/administration/devices/data/admin_devices_repository_impl.h"
#include "features/administration/users/domain/admin_user.h"

#include <memory>

namespace vardek::admin_users {
class AdminUsersRepository;
}

namespace vardek::admin_devices {

// The one AdminDevicesRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<AdminDevicesRepository>> adminDevicesRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminDevicesRepository> {
        return std::make_shared<AdminDevicesRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminDevicesRepositoryProvider"}};

// One user's devices in the service's order, by user id; released when unwatched.
inline const state::FutureProviderFamily<QString, QList<AdminDevice>> adminUserDevicesProvider{
    [](state::Ref ref, QString userId) -> QCoro::Task<QList<AdminDevice>> {
        auto repository = ref.watch(adminDevicesRepositoryProvider);
        co_return co_await repository->listForUser(userId);
    },
    {.autoDispose = true, .name = "adminUserDevicesProvider", .sessionRank = state::session_rank::administration + 14}};

using UserLookupState = PagedListState<admin_users::AdminUser>;

// The users that match one search text (page 1, 20 a page, no status, role or sort).
class AdminUserLookupController final : public state::PagedListNotifier<UserLookupState, admin_users::AdminUser> {
public:
    explicit AdminUserLookupController(QString search);

    QCoro::Task<UserLookupState> build() override;
    QCoro::Task<> loadMore();
    QCoro::Task<> retry() { return loadMore(); }

private:
    QString search_;
    std::shared_ptr<admin_users::AdminUsersRepository> repository_;
};

inline const state::AsyncNotifierProviderFamily<QString, AdminUserLookupController> adminUserLookupProvider{
    {.autoDispose = true, .name = "adminUserLookupProvider"}};

} // namespace vardek::admin_devices
