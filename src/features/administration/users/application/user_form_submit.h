#pragma once

// Saving the user form: create or update the user, enrol a new student in the chosen courses
// (failures skipped and counted), reload the users list, and choose the message. A save that
// succeeded stays a success when the reload of the list fails.

#include "core/state/providers.h"
#include "features/administration/users/domain/user_list_rules.h"

#include <QDateTime>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::admin_users {

struct CourseChoice {
    QString courseId{};
    QString title{};
    std::optional<QDateTime> expiresAt{};
};

struct UserFormSubmission {
    std::optional<AdminUser> user{}; // none when creating
    QString initialRole{};
    UserFormValues values{};
    QList<RoleSummary> roles{};
    QList<CourseChoice> courses{}; // only when creating a student
};

struct UserFormOutcome {
    // Set when nothing was sent because no role id matched (shown under "Role").
    std::optional<QString> roleError{};
    std::optional<AdminUser> saved{};
    QString message{};
};

inline const QString noRoleMessage = QStringLiteral("This role is not offered by the service. Choose another role.");

// The input a save sends: trimmed texts, no phone when it is empty after trimming, no device limit.
AdminUserInput userInputFrom(const UserFormValues &values, const QStringList &roleIds);

// Throws the create or update failure (nothing else is reported as a failure).
QCoro::Task<UserFormOutcome> submitUserForm(state::Container &container, UserFormSubmission submission);

} // namespace vardek::admin_users
