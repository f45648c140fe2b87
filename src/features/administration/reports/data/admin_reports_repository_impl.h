#pragma once

#include "features/administration/reports/data/admin_reports_repository.h"

#include <QList>

#include <memory>
#include <optional>
#include <utility>

namespace vardek {
class ApiClient;
}

namespace vardek::admin_reports {

using QueryEntries = QList<std::pair<QString, QString>>;

class AdminReportsRepositoryImpl final : public AdminReportsRepository {
public:
    explicit AdminReportsRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<CourseProgressReport> getCourseProgress(ReportFilters filters, int page) override;
    QCoro::Task<GradesReport> getGrades(ReportFilters filters, int page) override;
    QCoro::Task<EnrollmentReport> getEnrollment(ReportFilters filters, int page) override;
    QCoro::Task<QString> enqueueExport(ReportType type, ReportFilters filters) override;
    QCoro::Task<admin_users::BulkJobStatus<admin_users::BulkExportResult>> getExportStatus(ReportType type,
                                                                                         QString jobId) override;

    // The query entries in this order, each only when it applies: "startDate", "endDate" (the
    // local calendar dates, YYYY-MM-DD), "courseId" (set and not empty), "page", "limit".
    static QueryEntries query(const ReportFilters &filters, std::optional<int> page = std::nullopt,
                              std::optional<int> limit = std::nullopt);
    // "YYYY-MM-DD" of the calendar date, with no change of zone.
    static QString dateOnly(const QDate &date);
    // The export's query as sent: empty without filters, else "?" and key=value pairs joined by
    // "&", each value encoded as a URI query component (a space is "+", everything outside the
    // unreserved characters is percent-encoded UTF-8), each key as it is.
    static QString exportQuery(const ReportFilters &filters);
    // "?" and the entries as key=value joined by "&" (values encoded as in exportQuery); empty
    // without entries.
    static QString encodedQuery(const QueryEntries &entries);
    // "/reports/<kind>/export" followed by exportQuery.
    static QString exportPath(ReportType type, const ReportFilters &filters);

private:
    QCoro::Task<QJsonObject> page(ReportType type, ReportFilters filters, int page);

    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_reports
