#pragma once

// The export of a report: the dialog starts one job as soon as it opens, follows it every 2 s and
// offers the finished workbook through "Download .xlsx". Closing it at any moment stops the
// readings (the job runs on at the service); nothing is reloaded on the reports page.

#include "features/administration/reports/domain/report_records.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace vardek::state {
class Container;
}

namespace vardek::admin_reports {

QCoro::Task<> showReportExportDialog(QWidget *context, state::Container &container, ReportFilters filters,
                                     ReportType kind);

} // namespace vardek::admin_reports
