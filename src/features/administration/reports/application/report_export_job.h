#pragma once

// One export of a report, as its dialog follows it: enqueued once when started, then read at once
// and every 2 s on the app's Clock until the job leaves "processing". Destroying the job (the
// dialog closed) stops the readings; a job destroyed before its id arrived starts none. A failed
// enqueue leaves the mapped message and no readings; failed readings are ignored.

#include "core/state/providers.h"
#include "features/administration/reports/domain/report_records.h"
#include "features/administration/users/application/bulk_user_jobs.h"

namespace vardek::admin_reports {

using ExportStatus = admin_users::BulkJobStatus<admin_users::BulkExportResult>;

inline const QString exportFailedText = QStringLiteral("The export job failed. Please try again.");
inline const QString exportPreparingText = QStringLiteral("Preparing export...");

// "Export Grades report".
QString exportDialogTitle(ReportType type);
// "12 row(s) ready to download."
QString exportReadyText(int rowCount);

// The export of one report kind with its filters, followed like every export job of the service.
class ReportExportJob : public admin_users::BulkExportJob {
    Q_OBJECT
public:
    ReportExportJob(state::Container &container, ReportType type, ReportFilters filters, QObject *parent = nullptr);
};

} // namespace vardek::admin_reports
