#pragma once

// The figures of the administrator's overview: counts written with thousands separators, the
// published count and status line read from coursesByStatus in any letter case, the eight board
// items with the tabs they open, and the recent activity merged into runs of equal neighbours.

#include "features/dashboard/domain/dashboard_summary.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vardek::admin_dashboard {

// "1,234,567"; a negative number gets "-" before the grouped absolute value; 0 gives "0".
QString formatCount(qint64 value);

// The count under the first key whose upper-case form is `status` ("PUBLISHED"); 0 when none.
int statusCount(const QMap<QString, int> &coursesByStatus, const QString &status);
// "12 published · 3 draft · 1 archived".
QString statusLine(const QMap<QString, int> &coursesByStatus);

// The administrator shell's tabs the board opens (the shell's order).
enum class OverviewTab { courses = 1, users = 3, devices = 4, reports = 6 };

struct MetricItem {
    QString label;
    QString value;
    std::optional<OverviewTab> opens;
    bool highlighted = false;

    friend bool operator==(const MetricItem &, const MetricItem &) = default;
};

// The pending quiz and assignment gradings together.
int pendingGrading(const dashboard::AdministratorDashboard &dashboard);
// The board's eight items, in order.
QList<MetricItem> metricItems(const dashboard::AdministratorDashboard &dashboard);

struct ActivityCluster {
    QString action;
    QString entityType;
    // The time of the run's first entry.
    QDateTime createdAt;
    int count = 1;

    friend bool operator==(const ActivityCluster &, const ActivityCluster &) = default;
};

// Neighbouring entries of exactly the same action and entity type merge into one run; the same
// action after another one starts a new run.
QList<ActivityCluster> clusterActivity(const QList<dashboard::RecentActivityEntry> &entries);

} // namespace vardek::admin_dashboard
