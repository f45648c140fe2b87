#pragma once

// The bulk import and export dialogs of the users screen. Both follow their job every 2 s while
// they are open; closing stops the readings (the job runs on at the service).

#include "features/administration/users/domain/admin_user.h"

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace vardek::state {
class Container;
}

namespace vardek::admin_users {

QCoro::Task<> showBulkImportDialog(QWidget *context, state::Container &container);
QCoro::Task<> showBulkExportDialog(QWidget *context, state::Container &container, std::optional<QString> search,
                                   std::optional<AdminUserStatus> status);

} // namespace vardek::admin_users
