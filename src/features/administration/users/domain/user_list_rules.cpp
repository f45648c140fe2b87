/*
 * Turns user records and the choices made on a users screen into sort values, texts, badges and
 * role ids. Sorting rests on one table of fields: the menu values are built from sortKey and read
 * back through it, so a value survives the round trip. The form functions belong together:
 * initialRoleName feeds initialFormValues, whose result is the baseline for isFormDirty, and the
 * same initial role tells roleIdsToSend whether the role was changed. Nothing here keeps state
 * between calls, so they may come in any order.
 */
#include "features/administration/users/domain/user_list_rules.h"

namespace vardek::admin_users {

namespace {

// The order here is the order of the menu values. A field left out would get no menu values, and
// its sort key would be read back as created.
constexpr UserSortField kFields[] = {UserSortField::name, UserSortField::email, UserSortField::created,
                                     UserSortField::lastLogin};

} // namespace

QString sortKey(UserSortField field)
{
    switch (field) {
    case UserSortField::name:
        return QStringLiteral("firstName");
    case UserSortField::email:
        return QStringLiteral("email");
    case UserSortField::created:
        return QStringLiteral("createdAt");
    case UserSortField::lastLogin:
        return QStringLiteral("lastLoginAt");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new member is not handled.
    return QStringLiteral("createdAt");
}

QString label(UserSortField field)
{
    switch (field) {
    case UserSortField::name:
        return QStringLiteral("Name");
    case UserSortField::email:
        return QStringLiteral("Email");
    case UserSortField::created:
        return QStringLiteral("Created");
    case UserSortField::lastLogin:
        return QStringLiteral("Last login");
    }
    return {};
}

QString firstOrder(UserSortField field)
{
    return field == UserSortField::name || field == UserSortField::email ? QStringLiteral("asc") : QStringLiteral("desc");
}

QString menuEntry(UserSortField field, const QString &order)
{
    // Any order but exactly "asc" counts as descending, so an empty order gets the "Z–A" or
    // newest-first wording.
    const bool asc = order == u"asc";
    switch (field) {
    case UserSortField::name:
        return asc ? QStringLiteral("Name A–Z") : QStringLiteral("Name Z–A");
    case UserSortField::email:
        return asc ? QStringLiteral("Email A–Z") : QStringLiteral("Email Z–A");
    case UserSortField::created:
        return asc ? QStringLiteral("Oldest first") : QStringLiteral("Newest first");
    case UserSortField::lastLogin:
        return asc ? QStringLiteral("Last login (oldest)") : QStringLiteral("Last login (newest)");
    }
    return {};
}

UserSortField userSortFieldFromSortBy(const QString &sortBy)
{
    // Compares with sortKey rather than a second list of texts, so the two directions cannot drift
    // apart. Case matters: "createdat" equals no key and falls through to created.
    for (UserSortField field : kFields) {
        if (sortKey(field) == sortBy) {
            return field;
        }
    }
    return UserSortField::created;
}

UserSort UserSort::tapped(UserSortField chosen) const
{
    // Email with "asc" tapped on email gives "desc"; tapped on created instead it gives created
    // with "desc", because the old order is not carried over to another field.
    if (chosen == field) {
        return UserSort{field, order == u"asc" ? QStringLiteral("desc") : QStringLiteral("asc")};
    }
    return UserSort{chosen, firstOrder(chosen)};
}

QStringList userSortMenuValues()
{
    QStringList values;
    for (UserSortField field : kFields) {
        values.append(sortKey(field) + QStringLiteral(":asc"));
        values.append(sortKey(field) + QStringLiteral(":desc"));
    }
    return values;
}

UserSort userSortFromMenuValue(const QString &value)
{
    // Splits at the first colon: "email:asc" gives the key "email" and the order "asc". A bare
    // "email" has no colon, so its order is empty and ends up as "desc".
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QString key = colon < 0 ? value : value.left(colon);
    const QString order = colon < 0 ? QString() : value.mid(colon + 1);
    return UserSort{userSortFieldFromSortBy(key), order == u"asc" ? QStringLiteral("asc") : QStringLiteral("desc")};
}

FeedbackMessage bulkSwitchMessage(bool enabled, int failed, int succeeded)
{
    const QString verb = enabled ? QStringLiteral("Enabled ") : QStringLiteral("Disabled ");
    if (failed == 0) {
        return FeedbackMessage{verb + QString::number(succeeded) + QStringLiteral(" user")
                                   + (succeeded == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.'),
                               FeedbackTone::success};
    }
    // With failures above zero, no success means that every call failed: 0 succeeded and 2 failed
    // is an error, while 1 succeeded and 2 failed stays informational.
    return FeedbackMessage{verb + QString::number(succeeded) + QStringLiteral(", ") + QString::number(failed)
                               + QStringLiteral(" failed."),
                           succeeded == 0 ? FeedbackTone::error : FeedbackTone::info};
}

QString userCountText(qint64 total)
{
    // Only a total of exactly 1 drops the "s", so zero reads "0 users".
    return QString::number(total) + QStringLiteral(" user") + (total == 1 ? QString() : QStringLiteral("s"));
}

QString initialRoleName(const std::optional<AdminUser> &user)
{
    // The form holds a single role name: a user with both roles starts as administrator, and one
    // with only other roles starts as student.
    return user && user->isAdministrator() ? administratorRoleName : studentRoleName;
}

UserFormValues initialFormValues(const std::optional<AdminUser> &user)
{
    if (!user) {
        return UserFormValues{.roleName = studentRoleName};
    }
    // An absent phone becomes empty text, as a text field would show it, so opening the form on
    // such a user does not make it dirty.
    return UserFormValues{.email = user->email,
                          .firstName = user->firstName,
                          .lastName = user->lastName,
                          .phone = user->phone.value_or(QString()),
                          .roleName = initialRoleName(user)};
}

bool isFormDirty(const UserFormValues &initial, const UserFormValues &current)
{
    return current.email != initial.email || current.firstName != initial.firstName
           || current.lastName != initial.lastName || current.phone != initial.phone
           || current.roleName != initial.roleName || !current.courseIds.isEmpty();
}

QStringList roleIdsToSend(const std::optional<AdminUser> &user, const QString &initialRole, const QString &chosenRole,
                          const QList<RoleSummary> &roles)
{
    QStringList chosenIds;
    // Role names are not assumed to be unique: each listed role with the chosen name adds its id.
    // No match leaves the list empty.
    for (const RoleSummary &role : roles) {
        if (role.name == chosenRole) {
            chosenIds.append(role.id);
        }
    }
    if (!user) {
        return chosenIds;
    }
    if (chosenRole == initialRole) {
        // Editing other fields never rewrites the roles.
        return user->roleIds();
    }
    // Only the two roles the form knows are swapped. A user with Student (id 2) and another role
    // (id 7) who becomes administrator (id 1) loses 2, keeps 7 and gains 1, so 7 and 1 are sent.
    QStringList ids;
    for (const RoleSummary &role : user->roles) {
        if (role.name != administratorRoleName && role.name != studentRoleName) {
            ids.append(role.id);
        }
    }
    for (const QString &id : chosenIds) {
        // Keeps an id from being sent twice when a kept role already has it.
        if (!ids.contains(id)) {
            ids.append(id);
        }
    }
    return ids;
}

QString userFormSuccessMessage(bool editing, int selected, int enrolled)
{
    const QString emailed = QStringLiteral("A temporary password was emailed.");
    if (editing) {
        return QStringLiteral("User updated.");
    }
    if (selected == 0) {
        return QStringLiteral("User created. ") + emailed;
    }
    // The full run is tested before the partial one, since it would also pass the test for more
    // than zero. 2 of 2 reads "enrolled in 2 courses", 1 of 3 reads "enrolled in 1 of 3 courses".
    if (enrolled == selected) {
        return QStringLiteral("User created and enrolled in ") + QString::number(enrolled) + QStringLiteral(" course")
               + (enrolled == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(". ") + emailed;
    }
    if (enrolled > 0) {
        return QStringLiteral("User created; enrolled in ") + QString::number(enrolled) + QStringLiteral(" of ")
               + QString::number(selected) + QStringLiteral(" courses. ") + emailed;
    }
    return QStringLiteral("User created, but course enrollments failed. ") + emailed;
}

QString deviceLimitText(qint64 limit)
{
    return QStringLiteral("Up to ") + QString::number(limit) + (limit == 1 ? QStringLiteral(" device") : QStringLiteral(" devices"));
}

QList<UserBadge> userCardBadges(const AdminUser &user)
{
    QList<UserBadge> badges;
    badges.append(user.status == AdminUserStatus::active
                      ? UserBadge{QStringLiteral("Active"), UserBadgeTone::success, true}
                      : UserBadge{QStringLiteral("Disabled"), UserBadgeTone::critical, true});
    for (const RoleSummary &role : user.roles) {
        if (role.name == administratorRoleName) {
            badges.append(UserBadge{role.name, UserBadgeTone::brand, false});
        }
    }
    // Asks isStudent and not isSubjectToDeviceCap, so the card of an administrator who is not also
    // a student shows no limit.
    if (user.isStudent()) {
        // The record holds the limit, not how many devices are registered: the badge says so.
        badges.append(UserBadge{deviceLimitText(user.maxDevices), UserBadgeTone::neutral, false});
    }
    return badges;
}

} // namespace vardek::admin_users
