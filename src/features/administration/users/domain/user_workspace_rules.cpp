/*
 * Builds the texts and small display decisions of one user's workspace from the user, enrolment
 * and device records. The functions map their arguments to a text, a list or a number and keep
 * nothing between calls, which leaves the widgets with drawing alone. Dates go through
 * AppDateFormat, and an absent optional value becomes a phrase such as "Not set" or "No expiry"
 * instead of a blank. The values "extend" and "cancel" are keys that the menu's handler compares
 * literally, so both sides must change together.
 */
#include "features/administration/users/domain/user_workspace_rules.h"

#include "core/utils/app_date_format.h"

namespace vardek::admin_users {

QList<ProfileItem> profileItems(const AdminUser &user)
{
    // An empty phone counts as absent; otherwise the cell would be blank instead of a muted "Not
    // set". The presence test must come first, as the second test dereferences the optional.
    const bool hasPhone = user.phone && !user.phone->isEmpty();
    const QString roles = user.roleNames();
    return {
        {QStringLiteral("First name"), user.firstName},
        {QStringLiteral("Last name"), user.lastName},
        {QStringLiteral("Email"), user.email},
        {QStringLiteral("Phone"), hasPhone ? *user.phone : QStringLiteral("Not set"), !hasPhone},
        {QStringLiteral("Role"), roles.isEmpty() ? QStringLiteral("None") : roles, roles.isEmpty()},
        {QStringLiteral("Status"),
         user.status == AdminUserStatus::active ? QStringLiteral("Active") : QStringLiteral("Disabled")},
        {QStringLiteral("Device limit"), QString::number(user.maxDevices)},
        {QStringLiteral("Last login"),
         user.lastLoginAt ? AppDateFormat::full(*user.lastLoginAt) : QStringLiteral("Never"), !user.lastLoginAt},
        {QStringLiteral("Joined"), AppDateFormat::full(user.createdAt)},
        {QStringLiteral("Last updated"), AppDateFormat::full(user.updatedAt)},
    };
}

int profileColumns(int availableWidth)
{
    // 559 gives one column and 560 gives two. ProfileTable asks again at each resize and rebuilds
    // when the answer differs.
    return availableWidth >= 560 ? 2 : 1;
}

QList<IdentityPill> identityPills(const AdminUser &user)
{
    QList<IdentityPill> pills;
    pills.append(user.status == AdminUserStatus::active
                     ? IdentityPill{QStringLiteral("Active"), IdentityTone::success, true}
                     : IdentityPill{QStringLiteral("Disabled"), IdentityTone::critical, true});
    for (const RoleSummary &role : user.roles) {
        // A role without a name would draw an empty pill.
        if (!role.name.isEmpty()) {
            pills.append(IdentityPill{
                role.name, role.name == administratorRoleName ? IdentityTone::brand : IdentityTone::neutral, false});
        }
    }
    // Only an unverified address gets a pill; a verified one adds nothing to the row.
    if (!user.isEmailVerified) {
        pills.append(IdentityPill{QStringLiteral("Unverified"), IdentityTone::warning, false});
    }
    return pills;
}

QString deviceLimitTitle(const AdminUser &user)
{
    return QStringLiteral("Limit: ") + QString::number(user.maxDevices);
}

QString deviceLimitSubtitle(const AdminUser &user)
{
    // A user who is neither student nor administrator still has a stored limit, so the number is
    // shown but worded as not applied. In the capped text 1 gives "1 device", and 0 gives "0
    // devices".
    if (user.isSubjectToDeviceCap()) {
        return QStringLiteral("Up to ") + QString::number(user.maxDevices) + QStringLiteral(" device")
               + (user.maxDevices == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" can stay signed in.");
    }
    return QStringLiteral("This role is uncapped · stored limit ") + QString::number(user.maxDevices);
}

QString enrollmentStatusLabel(admin_enrollments::EnrollmentStatus status)
{
    switch (status) {
    case admin_enrollments::EnrollmentStatus::active:
        return QStringLiteral("Active");
    case admin_enrollments::EnrollmentStatus::expired:
        return QStringLiteral("Expired");
    case admin_enrollments::EnrollmentStatus::cancelled:
        return QStringLiteral("Cancelled");
    case admin_enrollments::EnrollmentStatus::completed:
        return QStringLiteral("Completed");
    }
    // Reached only by a value outside the enumeration; enrollmentSubtitle would then begin with
    // its separator.
    return {};
}

QString enrollmentSubtitle(const admin_enrollments::AdminEnrollment &enrollment)
{
    return enrollmentStatusLabel(enrollment.status) + QStringLiteral(" · ")
           + QString::number(enrollment.progressPercent) + QStringLiteral("% · ")
           + (enrollment.expiresAt ? QStringLiteral("Expires ") + AppDateFormat::date(*enrollment.expiresAt)
                                   : QStringLiteral("No expiry"));
}

QStringList enrollmentMenuValues(const admin_enrollments::AdminEnrollment &enrollment)
{
    // Expired, cancelled and completed enrolments can be extended but offer no cancelling.
    if (enrollment.status == admin_enrollments::EnrollmentStatus::active) {
        return {QStringLiteral("extend"), QStringLiteral("cancel")};
    }
    return {QStringLiteral("extend")};
}

QString deviceSubtitle(const admin_devices::AdminDevice &device)
{
    return QStringLiteral("Registered ") + AppDateFormat::full(device.registeredAt) + QStringLiteral(" · Last seen ")
           + AppDateFormat::full(device.lastSeenAt);
}

QString logoutDeviceMessage(const admin_devices::AdminDevice &device, const AdminUser &user)
{
    return QStringLiteral("This signs out \"") + device.label() + QStringLiteral("\" for ") + user.fullName()
           + QStringLiteral(". Other devices stay signed in.");
}

QString resetDevicesMessage(const AdminUser &user)
{
    return QStringLiteral("This releases every device registered to ") + user.fullName()
           + QStringLiteral(", letting them sign in from new devices up to the account limit.");
}

QString releasedDevicesText(qint64 released)
{
    return QStringLiteral("Released ") + QString::number(released) + QStringLiteral(" device(s).");
}

} // namespace vardek::admin_users
