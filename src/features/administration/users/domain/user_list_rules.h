#pragma once

// The rules of the users screen that are not widgets: its sort fields and their menu entries, the
// outcome message of a bulk switch, the count line, and the user form's dirty test, role choice
// and messages.

#include "features/administration/users/domain/admin_user.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vardek::admin_users {

// --- sorting

enum class UserSortField { name, email, created, lastLogin };

// "firstName", "email", "createdAt", "lastLoginAt".
QString sortKey(UserSortField field);
// "Name", "Email", "Created", "Last login".
QString label(UserSortField field);
// "asc" for name and email, "desc" for the dates.
QString firstOrder(UserSortField field);
// "Name A–Z", "Newest first", "Last login (oldest)", …
QString menuEntry(UserSortField field, const QString &order);
// The member with that sort key; created for any other key.
UserSortField userSortFieldFromSortBy(const QString &sortBy);

struct UserSort {
    UserSortField field = UserSortField::created;
    QString order = QStringLiteral("desc");

    // A header tap: the same field flips the order ("asc" becomes "desc", anything else "asc");
    // another field starts with its first order.
    UserSort tapped(UserSortField chosen) const;
    friend bool operator==(const UserSort &, const UserSort &) = default;
};

// The eight menu values "firstName:asc" … in the order of the fields, "asc" before "desc".
QStringList userSortMenuValues();
// A menu value back to a sort; an unknown key gives created.
UserSort userSortFromMenuValue(const QString &value);

// --- the user card's badges

enum class UserBadgeTone { success, critical, brand, neutral };

struct UserBadge {
    QString text;
    UserBadgeTone tone = UserBadgeTone::neutral;
    bool dot = false;
    friend bool operator==(const UserBadge &, const UserBadge &) = default;
};

// "Up to 2 devices", "Up to 1 device": a device limit (the user record carries no count of the
// devices registered).
QString deviceLimitText(qint64 limit);

// The status ("Active" or "Disabled", with a dot), one brand pill per role named exactly
// "Administrator", and for a student the device limit (deviceLimitText).
QList<UserBadge> userCardBadges(const AdminUser &user);

// --- messages

enum class FeedbackTone { success, info, error };

struct FeedbackMessage {
    QString text;
    FeedbackTone tone = FeedbackTone::success;
    friend bool operator==(const FeedbackMessage &, const FeedbackMessage &) = default;
};

// "Disabled 3 users." (success); with failures "Enabled 1, 2 failed." in the info tone, or the
// error tone when every call failed.
FeedbackMessage bulkSwitchMessage(bool enabled, int failed, int succeeded);
// "1 user", "12 users".
QString userCountText(qint64 total);

// --- the user form

struct UserFormValues {
    QString email{};
    QString firstName{};
    QString lastName{};
    QString phone{};
    QString roleName{};
    // Course ids in selection order.
    QStringList courseIds{};

    friend bool operator==(const UserFormValues &, const UserFormValues &) = default;
};

// "Administrator" when some role of the user is named so, else "Student" (also when creating).
QString initialRoleName(const std::optional<AdminUser> &user);
UserFormValues initialFormValues(const std::optional<AdminUser> &user);
// Clean when the four texts equal their initial texts exactly, the role is the initial role and
// no course is selected.
bool isFormDirty(const UserFormValues &initial, const UserFormValues &current);

// The role ids a save sends. Creating: the ids of the listed roles named like the chosen role.
// Editing with the initial role: the user's own role ids, unchanged. Editing with the other role:
// the user's roles without those named "Administrator" or "Student", plus the listed roles named
// like the chosen one. An empty result means the save must not be sent.
QStringList roleIdsToSend(const std::optional<AdminUser> &user, const QString &initialRole, const QString &chosenRole,
                          const QList<RoleSummary> &roles);

// "User updated.", "User created. A temporary password was emailed.", … with n selected courses
// and k enrolments made.
QString userFormSuccessMessage(bool editing, int selected, int enrolled);

} // namespace vardek::admin_users
