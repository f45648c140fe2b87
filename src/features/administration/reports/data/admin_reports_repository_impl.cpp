/*
 * Sends report calls over HTTP and turns the JSON answers into typed values. A page call joins a
 * path and a hand-written query, awaits the client's GET, requires a JSON object and hands it to
 * readReport; the typed getter then unwraps the one alternative that fits its kind. An export is a
 * POST that yields a job id, and reading its state needs that id with the same kind, since both
 * are part of the path. The shared client is the sole state, so one call leaves nothing behind for
 * the next.
 */
#include "features/administration/reports/data/admin_reports_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "features/administration/users/domain/admin_path.h"

#include <QUrl>

namespace vardek::admin_reports {

namespace {

QString reportPath(ReportType type)
{
    return QStringLiteral("/reports/") + wireValue(type);
}

// A URI query component: unreserved characters stay, a space becomes "+", the rest is
// percent-encoded UTF-8.
QString queryComponent(const QString &value)
{
    // Space is left out of the encoding so that the next step can turn it into "+". A "+" in the
    // value is already "%2B" by then, so the two stay distinct: "a b+c" becomes "a+b%2Bc".
    QByteArray encoded = QUrl::toPercentEncoding(value, QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

} // namespace

QCoro::Task<AnyReport> AdminReportsRepository::getReport(ReportType type, ReportFilters filters, int page)
{
    switch (type) {
    case ReportType::courseProgress:
        co_return AnyReport(co_await getCourseProgress(std::move(filters), page));
    case ReportType::grades:
        co_return AnyReport(co_await getGrades(std::move(filters), page));
    case ReportType::enrollment:
        // Enrolment is answered after the switch, which gives the coroutine a result on every
        // path.
        break;
    }
    co_return AnyReport(co_await getEnrollment(std::move(filters), page));
}

AdminReportsRepositoryImpl::AdminReportsRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api))
{
}

QString AdminReportsRepositoryImpl::dateOnly(const QDate &date)
{
    // An invalid date gives an empty text here.
    return date.toString(Qt::ISODate).left(10);
}

QueryEntries AdminReportsRepositoryImpl::query(const ReportFilters &filters, std::optional<int> page,
                                               std::optional<int> limit)
{
    QueryEntries entries;
    if (filters.startDate) {
        entries.append({QStringLiteral("startDate"), dateOnly(*filters.startDate)});
    }
    if (filters.endDate) {
        entries.append({QStringLiteral("endDate"), dateOnly(*filters.endDate)});
    }
    if (filters.courseId && !filters.courseId->isEmpty()) {
        entries.append({QStringLiteral("courseId"), *filters.courseId});
    }
    if (page) {
        entries.append({QStringLiteral("page"), QString::number(*page)});
    }
    if (limit) {
        entries.append({QStringLiteral("limit"), QString::number(*limit)});
    }
    return entries;
}

QString AdminReportsRepositoryImpl::encodedQuery(const QueryEntries &entries)
{
    if (entries.isEmpty()) {
        return {};
    }
    QStringList pairs;
    // Keys go out unencoded, so a new entry needs a key that is already valid in a query. Page 2
    // of course "a b" from 1 March 2024 gives
    // "?startDate=2024-03-01&courseId=a+b&page=2&limit=20".
    for (const auto &[key, value] : entries) {
        pairs.append(key + QLatin1Char('=') + queryComponent(value));
    }
    return QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

QString AdminReportsRepositoryImpl::exportQuery(const ReportFilters &filters)
{
    // Page and limit keep their empty defaults, so an export sends neither.
    return encodedQuery(query(filters));
}

QString AdminReportsRepositoryImpl::exportPath(ReportType type, const ReportFilters &filters)
{
    return reportPath(type) + QStringLiteral("/export") + exportQuery(filters);
}

QCoro::Task<QJsonObject> AdminReportsRepositoryImpl::page(ReportType type, ReportFilters filters, int page)
{
    // The query is written here, in its order (the client would sort the keys of a map).
    const QString path = reportPath(type) + encodedQuery(query(filters, page, reportPageSize));
    // The query is already part of the path, so nothing else is passed to the client.
    const QJsonValue data = co_await api_->get(path);
    co_return json::expectObject(data);
}

QCoro::Task<CourseProgressReport> AdminReportsRepositoryImpl::getCourseProgress(ReportFilters filters, int page)
{
    // The page parameter hides the method of the same name, hence "this->".
    const QJsonObject json = co_await this->page(ReportType::courseProgress, std::move(filters), page);
    // std::get cannot meet another alternative: for this kind readReport returns a
    // CourseProgressReport or throws. The kind passed to both calls must therefore match the type
    // unwrapped, here and in the two getters below.
    co_return std::get<CourseProgressReport>(readReport(ReportType::courseProgress, json));
}

QCoro::Task<GradesReport> AdminReportsRepositoryImpl::getGrades(ReportFilters filters, int page)
{
    const QJsonObject json = co_await this->page(ReportType::grades, std::move(filters), page);
    co_return std::get<GradesReport>(readReport(ReportType::grades, json));
}

QCoro::Task<EnrollmentReport> AdminReportsRepositoryImpl::getEnrollment(ReportFilters filters, int page)
{
    const QJsonObject json = co_await this->page(ReportType::enrollment, std::move(filters), page);
    co_return std::get<EnrollmentReport>(readReport(ReportType::enrollment, json));
}

QCoro::Task<QString> AdminReportsRepositoryImpl::enqueueExport(ReportType type, ReportFilters filters)
{
    const QString path = exportPath(type, filters);
    const QJsonValue data = co_await api_->post(path);
    co_return admin_users::jobIdFromJson(json::expectObject(data));
}

QCoro::Task<admin_users::BulkJobStatus<admin_users::BulkExportResult>>
AdminReportsRepositoryImpl::getExportStatus(ReportType type, QString jobId)
{
    const QString path = reportPath(type) + QStringLiteral("/export/") + admin_users::pathSegment(jobId);
    const QJsonValue data = co_await api_->get(path);
    co_return admin_users::BulkJobStatus<admin_users::BulkExportResult>::fromJson(
        json::expectObject(data), &admin_users::BulkExportResult::fromJson);
}

} // namespace vardek::admin_reports
