#pragma once

// Account actions of the user workspace that are more than one call.

#include "core/state/providers.h"
#include "features/administration/users/domain/admin_user.h"

#include <qcoro/qcorotask.h>

namespace vardek::admin_users {

// One enable or disable request. Through the users list when it exists (its row takes the answer),
// else straight to the repository.
QCoro::Task<AdminUser> switchUserEnabled(state::Container &container, QString userId, bool enabled);

// Reads the user afresh, then sends its current e-mail, names, phone and roles with the new limit,
// so an older copy never overwrites newer values. The signed-in administrator's own session takes
// the new limit too.
QCoro::Task<AdminUser> changeMaxDevices(state::Container &container, QString userId, int maxDevices);

// Page 1 of the users list again with its filters, when the list exists (a failure shows in the
// list, not here).
QCoro::Task<> reloadUserList(state::Container &container);

// The limit typed into the device limit dialog: a whole number from 1 to 20 after trimming.
std::optional<int> parseMaxDevices(const QString &text);
inline const QString maxDevicesError = QStringLiteral("Enter a number between 1 and 20");

} // namespace vardek::admin_users
