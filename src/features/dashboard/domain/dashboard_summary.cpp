/*
 * Turns the decoded JSON answer of the dashboard request into the typed summary the Home tab
 * shows. DashboardSummary::fromJson is the entry point: it reads the role first and hands the same
 * flat object to the student or the administrator reader, which in turn read their nested lists
 * with the small row readers. The values are built on the spot and share no state, so the readers
 * can run in any order and for any number of answers.
 */
#include "features/dashboard/domain/dashboard_summary.h"

#include "core/network/json_read.h"

namespace vardek::dashboard {

namespace {

// Reads an object whose keys are not known in advance, such as {"A": 3, "B": 0}, into a map with
// those two entries. Each value has to be an integer, like the fixed counts elsewhere. An empty
// object gives an empty map, while the key itself must be present.
QMap<QString, int> readCountsByKey(const QJsonObject &json, QStringView key)
{
    const QJsonObject counts = json::requireObject(json, key);
    return json::within(key.toString(), [&] {
        QMap<QString, int> out;
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            out.insert(it.key(), json::requireInt(counts, it.key()));
        }
        return out;
    });
}

} // namespace

DashboardRole dashboardRoleFromWireValue(const QString &text)
{
    // The comparison is case-sensitive, so "administrator" falls through to student and the object
    // is then read with the student's keys.
    return text == QLatin1String("ADMINISTRATOR") ? DashboardRole::administrator : DashboardRole::student;
}

UpcomingAssignment UpcomingAssignment::fromJson(const QJsonObject &json)
{
    return UpcomingAssignment{
        .assignmentId = json::requireString(json, u"assignmentId"),
        .title = json::requireString(json, u"title"),
        .dueAt = json::requireDateTime(json, u"dueAt"),
        .lessonId = json::requireString(json, u"lessonId"),
        .lessonTitle = json::requireString(json, u"lessonTitle"),
        .courseId = json::requireString(json, u"courseId"),
    };
}

StudentDashboard StudentDashboard::fromJson(const QJsonObject &json)
{
    return StudentDashboard{
        .enrolledCourseCount = json::requireInt(json, u"enrolledCourseCount"),
        .coursesInProgress = json::requireInt(json, u"coursesInProgress"),
        .coursesCompleted = json::requireInt(json, u"coursesCompleted"),
        .unreadNotificationCount = json::requireInt(json, u"unreadNotificationCount"),
        .upcomingAssignments = json::readList(json, u"upcomingAssignments", &UpcomingAssignment::fromJson),
    };
}

RoleUserCount RoleUserCount::fromJson(const QJsonObject &json)
{
    return RoleUserCount{
        .roleName = json::requireString(json, u"roleName"),
        .userCount = json::requireInt(json, u"userCount"),
    };
}

RecentActivityEntry RecentActivityEntry::fromJson(const QJsonObject &json)
{
    return RecentActivityEntry{
        .id = json::requireString(json, u"id"),
        .action = json::requireString(json, u"action"),
        .entityType = json::requireString(json, u"entityType"),
        .entityId = json::optionalString(json, u"entityId"),
        .userId = json::optionalString(json, u"userId"),
        .createdAt = json::requireDateTime(json, u"createdAt"),
    };
}

AdministratorDashboard AdministratorDashboard::fromJson(const QJsonObject &json)
{
    return AdministratorDashboard{
        .totalUsers = json::requireInt(json, u"totalUsers"),
        .totalStudents = json::requireInt(json, u"totalStudents"),
        .usersByRole = json::readList(json, u"usersByRole", &RoleUserCount::fromJson),
        .coursesByStatus = readCountsByKey(json, u"coursesByStatus"),
        .activeEnrollmentCount = json::requireInt(json, u"activeEnrollmentCount"),
        .expiredEnrollmentCount = json::requireInt(json, u"expiredEnrollmentCount"),
        .registeredDeviceCount = json::requireInt(json, u"registeredDeviceCount"),
        .pendingQuizGradingCount = json::requireInt(json, u"pendingQuizGradingCount"),
        .pendingAssignmentGradingCount = json::requireInt(json, u"pendingAssignmentGradingCount"),
        .emailsSentCount = json::requireInt(json, u"emailsSentCount"),
        .recentActivity = json::readList(json, u"recentActivity", &RecentActivityEntry::fromJson),
    };
}

DashboardSummary DashboardSummary::fromJson(const QJsonObject &json)
{
    DashboardSummary summary;
    // The role has to be known before anything else is read, because it decides which keys are
    // required below.
    summary.role = dashboardRoleFromWireValue(json::requireString(json, u"role"));
    // Exactly one of the two optionals is filled. DashboardScreen relies on this: it tests whether
    // student is set and does not look at the role.
    if (summary.role == DashboardRole::administrator) {
        summary.administrator = AdministratorDashboard::fromJson(json);
    } else {
        summary.student = StudentDashboard::fromJson(json);
    }
    return summary;
}

} // namespace vardek::dashboard
