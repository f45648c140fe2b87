#pragma once

// Every report call of the app: one page of a report, an export job and its state. Nothing is
// cached; each operation is one request through ApiClient, whose ApiException reaches the caller
// unchanged, as does a reading failure of the answer.

#include "features/administration/reports/domain/report_records.h"
#include "features/administration/users/domain/admin_user.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace vardek::admin_reports {

inline constexpr int reportPageSize = 20;

class AdminReportsRepository {
public:
    virtual ~AdminReportsRepository() = default;

    // GET "/reports/course_progress" | "/grades" | "/enrollment" with the filters, "page" and
    // "limit" 20.
    virtual QCoro::Task<CourseProgressReport> getCourseProgress(ReportFilters filters, int page) = 0;
    virtual QCoro::Task<GradesReport> getGrades(ReportFilters filters, int page) = 0;
    virtual QCoro::Task<EnrollmentReport> getEnrollment(ReportFilters filters, int page) = 0;
    // POST "/reports/<kind>/export" with the filters as a hand-built query (none when no filter
    // is set) and no body: the answer's "jobId".
    virtual QCoro::Task<QString> enqueueExport(ReportType type, ReportFilters filters) = 0;
    // GET "/reports/<kind>/export/<job id>"; the job id is one percent-encoded segment, and "",
    // "." or ".." fails before any request.
    virtual QCoro::Task<admin_users::BulkJobStatus<admin_users::BulkExportResult>> getExportStatus(ReportType type,
                                                                                                 QString jobId) = 0;

    // The page of the kind as the screen holds it.
    QCoro::Task<AnyReport> getReport(ReportType type, ReportFilters filters, int page);
};

} // namespace vardek::admin_reports
