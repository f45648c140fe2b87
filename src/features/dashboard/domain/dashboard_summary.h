#pragma once

// The answer of GET "/dashboard": one flat object whose "role" names which variant it holds.
// Every key of the variant is required with its type; a missing or mistyped key fails the read.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vardek::dashboard {

enum class DashboardRole { student, administrator };

// "STUDENT" or "ADMINISTRATOR", exactly; any other text (lower case included) reads as student.
DashboardRole dashboardRoleFromWireValue(const QString &text);

struct UpcomingAssignment {
    QString assignmentId;
    QString title;
    QDateTime dueAt;
    QString lessonId;
    QString lessonTitle;
    QString courseId;

    static UpcomingAssignment fromJson(const QJsonObject &json);
    friend bool operator==(const UpcomingAssignment &, const UpcomingAssignment &) = default;
};

struct StudentDashboard {
    int enrolledCourseCount = 0;
    int coursesInProgress = 0;
    int coursesCompleted = 0;
    int unreadNotificationCount = 0;
    // In the order received.
    QList<UpcomingAssignment> upcomingAssignments;

    static StudentDashboard fromJson(const QJsonObject &json);
    friend bool operator==(const StudentDashboard &, const StudentDashboard &) = default;
};

struct RoleUserCount {
    QString roleName;
    int userCount = 0;

    static RoleUserCount fromJson(const QJsonObject &json);
    friend bool operator==(const RoleUserCount &, const RoleUserCount &) = default;
};

struct RecentActivityEntry {
    QString id;
    QString action;
    QString entityType;
    std::optional<QString> entityId;
    std::optional<QString> userId;
    QDateTime createdAt;

    static RecentActivityEntry fromJson(const QJsonObject &json);
    friend bool operator==(const RecentActivityEntry &, const RecentActivityEntry &) = default;
};

struct AdministratorDashboard {
    int totalUsers = 0;
    int totalStudents = 0;
    QList<RoleUserCount> usersByRole;
    // Keys exactly as the service sent them.
    QMap<QString, int> coursesByStatus;
    int activeEnrollmentCount = 0;
    int expiredEnrollmentCount = 0;
    int registeredDeviceCount = 0;
    int pendingQuizGradingCount = 0;
    int pendingAssignmentGradingCount = 0;
    int emailsSentCount = 0;
    // In the order received.
    QList<RecentActivityEntry> recentActivity;

    static AdministratorDashboard fromJson(const QJsonObject &json);
    friend bool operator==(const AdministratorDashboard &, const AdministratorDashboard &) = default;
};

struct DashboardSummary {
    DashboardRole role = DashboardRole::student;
    // Only the variant the role names is read; the other one's keys are ignored.
    std::optional<StudentDashboard> student;
    std::optional<AdministratorDashboard> administrator;

    static DashboardSummary fromJson(const QJsonObject &json);
    friend bool operator==(const DashboardSummary &, const DashboardSummary &) = default;
};

} // namespace vardek::dashboard
