#pragma once

// The texts of the user workspace that are rules rather than widgets: the profile's ten
// properties, the identity pills, the device limit line, an enrolment's subtitle and menu, and the
// device actions' confirmations and messages.

#include "features/administration/devices/domain/admin_device.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/users/domain/admin_user.h"

#include <QList>
#include <QString>

namespace vardek::admin_users {

struct ProfileItem {
    QString label;
    QString value;
    // Drawn in the secondary text colour ("Not set", "None", "Never").
    bool muted = false;
    friend bool operator==(const ProfileItem &, const ProfileItem &) = default;
};

// "First name", "Last name", "Email", "Phone", "Role", "Status", "Device limit", "Last login",
// "Joined", "Last updated", in that order.
QList<ProfileItem> profileItems(const AdminUser &user);

// Two columns from 560 px of width, else one.
int profileColumns(int availableWidth);

enum class IdentityTone { success, critical, brand, neutral, warning };
struct IdentityPill {
    QString text;
    IdentityTone tone = IdentityTone::neutral;
    bool dot = false;
    friend bool operator==(const IdentityPill &, const IdentityPill &) = default;
};
// The status pill (with its dot), one pill per role with a non-empty name (brand for
// "Administrator", neutral otherwise) and "Unverified" (warning) for an unverified e-mail.
QList<IdentityPill> identityPills(const AdminUser &user);

// "Limit: 3" and "Up to 3 devices can stay signed in." (capped) or
// "This role is uncapped · stored limit 3".
QString deviceLimitTitle(const AdminUser &user);
QString deviceLimitSubtitle(const AdminUser &user);

// "Active", "Expired", "Cancelled", "Completed".
QString enrollmentStatusLabel(admin_enrollments::EnrollmentStatus status);
// "Active · 40% · Expires 3 Mar 2026" or "… · No expiry".
QString enrollmentSubtitle(const admin_enrollments::AdminEnrollment &enrollment);
// The values of the enrolment's menu: "extend" always, "cancel" for an active enrolment.
QStringList enrollmentMenuValues(const admin_enrollments::AdminEnrollment &enrollment);

// "Registered 3 Mar 2026, 9:00 AM · Last seen 4 Mar 2026, 10:00 AM".
QString deviceSubtitle(const admin_devices::AdminDevice &device);
QString logoutDeviceMessage(const admin_devices::AdminDevice &device, const AdminUser &user);
QString resetDevicesMessage(const AdminUser &user);
// "Released 2 device(s)."
QString releasedDevicesText(qint64 released);

} // namespace vardek::admin_users
