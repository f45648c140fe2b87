/*
 * Adapts the general bulk export job to reports by supplying two calls, one that enqueues the
 * export and one that reads its status, and builds the texts its dialog shows.
 */
#include "features/administration/reports/application/report_export_job.h"

#include "features/administration/reports/application/admin_reports_providers.h"

namespace vardek::admin_reports {

QString exportDialogTitle(ReportType type)
{
    return QStringLiteral("Export ") + label(type) + QStringLiteral(" report");
}

QString exportReadyText(int rowCount)
{
    return QString::number(rowCount) + QStringLiteral(" row(s) ready to download.");
}

ReportExportJob::ReportExportJob(state::Container &container, ReportType type, ReportFilters filters, QObject *parent)
    : BulkExportJob(
          container,
          [repository = container.read(adminReportsRepositoryProvider), type, filters] {
              // The repository is read once at construction and held by shared pointer, so it
              // lives as long as the callback does.
              return repository->enqueueExport(type, filters);
          },
          [repository = container.read(adminReportsRepositoryProvider), type](QString jobId) {
              return repository->getExportStatus(type, std::move(jobId));
          },
          parent)
{
}

} // namespace vardek::admin_reports
