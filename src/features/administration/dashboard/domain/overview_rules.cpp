/*
 * Turns the dashboard's raw numbers into display text and board items, using free functions that
 * keep no state. Counts pass through formatCount, statuses are looked up by statusCount, and
 * metricItems combines both with the tab each item opens. The activity merge is independent of
 * these.
 */
#include "features/administration/dashboard/domain/overview_rules.h"

namespace vardek::admin_dashboard {

QString formatCount(qint64 value)
{
    const bool negative = value < 0;
    // The magnitude as unsigned, so the smallest qint64 has one too.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    // Commas go in from the right, so an insertion does not shift the places still to come. For
    // "1234567" the first is at 4, giving "1234,567", the next at 1, giving "1,234,567", and -2
    // ends the loop. "123" starts at 0 and gets no leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

int statusCount(const QMap<QString, int> &coursesByStatus, const QString &status)
{
    // Only the key is upper-cased, so status must already be upper case. Keys that differ only in
    // case are not summed: the first in map order wins.
    for (auto it = coursesByStatus.cbegin(); it != coursesByStatus.cend(); ++it) {
        if (it.key().toUpper() == status) {
            return it.value();
        }
    }
    return 0;
}

QString statusLine(const QMap<QString, int> &coursesByStatus)
{
    return formatCount(statusCount(coursesByStatus, QStringLiteral("PUBLISHED"))) + QStringLiteral(" published · ")
         + formatCount(statusCount(coursesByStatus, QStringLiteral("DRAFT"))) + QStringLiteral(" draft · ")
         + formatCount(statusCount(coursesByStatus, QStringLiteral("ARCHIVED"))) + QStringLiteral(" archived");
}

int pendingGrading(const dashboard::AdministratorDashboard &dashboard)
{
    return dashboard.pendingQuizGradingCount + dashboard.pendingAssignmentGradingCount;
}

// Only expired enrollments and pending grading can be highlighted, and only above zero. The emails
// item opens no tab.
QList<MetricItem> metricItems(const dashboard::AdministratorDashboard &d)
{
    const int pending = pendingGrading(d);
    return {
        {QStringLiteral("Total students"), formatCount(d.totalStudents), OverviewTab::users, false},
        {QStringLiteral("Active enrollments"), formatCount(d.activeEnrollmentCount), OverviewTab::courses, false},
        {QStringLiteral("Published courses"), formatCount(statusCount(d.coursesByStatus, QStringLiteral("PUBLISHED"))),
         OverviewTab::courses, false},
        {QStringLiteral("Expired enrollments"), formatCount(d.expiredEnrollmentCount), OverviewTab::courses,
         d.expiredEnrollmentCount > 0},
        {QStringLiteral("Total users"), formatCount(d.totalUsers), OverviewTab::users, false},
        {QStringLiteral("Pending grading"), formatCount(pending), OverviewTab::reports, pending > 0},
        {QStringLiteral("Registered devices"), formatCount(d.registeredDeviceCount), OverviewTab::devices, false},
        {QStringLiteral("Emails sent"), formatCount(d.emailsSentCount), std::nullopt, false},
    };
}

QList<ActivityCluster> clusterActivity(const QList<dashboard::RecentActivityEntry> &entries)
{
    QList<ActivityCluster> clusters;
    for (const dashboard::RecentActivityEntry &entry : entries) {
        // Only the last cluster is compared, which keeps the input order: actions A, A, B, A of
        // one entity type give runs of 2, 1 and 1. An empty list gives no clusters.
        if (!clusters.isEmpty() && clusters.last().action == entry.action && clusters.last().entityType == entry.entityType) {
            ++clusters.last().count;
        } else {
            clusters.append({entry.action, entry.entityType, entry.createdAt, 1});
        }
    }
    return clusters;
}

} // namespace vardek::admin_dashboard
