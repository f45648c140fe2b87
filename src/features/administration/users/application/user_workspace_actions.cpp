/*
 * Performs account actions that must keep other state in step with the service: the users list,
 * when its controller exists, and the signed-in session. The list is looked up with exists()
 * first, so that an action does not create the controller just to refresh it.
 */
#include "features/administration/users/application/user_workspace_actions.h"

#include "features/auth/application/auth_controller.h"
#include "features/administration/users/application/admin_users_providers.h"

namespace vardek::admin_users {

QCoro::Task<AdminUser> switchUserEnabled(state::Container &container, QString userId, bool enabled)
{
    if (container.exists(adminUserListControllerProvider)) {
        co_return co_await state::notifierOf(container, adminUserListControllerProvider).setUserEnabled(userId, enabled);
    }
    auto repository = container.read(adminUsersRepositoryProvider);
    if (enabled) {
        co_return co_await repository->enable(userId);
    }
    co_return co_await repository->disable(userId);
}

QCoro::Task<AdminUser> changeMaxDevices(state::Container &container, QString userId, int maxDevices)
{
    auto repository = container.read(adminUsersRepositoryProvider);
    // The update body carries the whole set of fields, and an empty phone goes out as null, so
    // each value must be copied from this fresh read to survive the change.
    const AdminUser fresh = co_await repository->getById(userId);
    const AdminUserInput input{.email = fresh.email,
                               .firstName = fresh.firstName,
                               .lastName = fresh.lastName,
                               .phone = fresh.phone,
                               .maxDevices = maxDevices,
                               .roleIds = fresh.roleIds()};
    const AdminUser saved = co_await repository->update(userId, input);
    const auto session = container.read(auth::authControllerProvider);
    // Reached only after the update succeeded, so a failed save leaves the session's limit as it
    // was. Changing another user's limit does not touch the session.
    if (const auth::AuthState *state = session.valueOrNull(); state && state->user && state->user->id == userId) {
        state::notifierOf(container, auth::authControllerProvider).updateSessionMaxDevices(maxDevices);
    }
    co_return saved;
}

QCoro::Task<> reloadUserList(state::Container &container)
{
    if (container.exists(adminUserListControllerProvider)) {
        co_await state::notifierOf(container, adminUserListControllerProvider).reloadFirstPage();
    }
}

std::optional<int> parseMaxDevices(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // " 20 " gives 20, while "", "0", "21" and "2.5" give none.
    if (!ok || value < 1 || value > 20) {
        return std::nullopt;
    }
    return value;
}

} // namespace vardek::admin_users
