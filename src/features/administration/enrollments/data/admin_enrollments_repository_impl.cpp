/*
 * Maps the enrolment calls onto ApiClient requests and decodes the answers into AdminEnrollment
 * records. A search goes through searchQuery() and reads a page of records, while enroll, renew
 * and cancel each read one record through enrollmentFrom(). Nothing is caught here, so a failed
 * request or decoding reaches the awaiting caller.
 */
#include "features/administration/enrollments/data/admin_enrollments_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "features/administration/users/domain/admin_path.h"

namespace vardek::admin_enrollments {

namespace {

// Encodes the id alone; the action is fixed text from the callers below. Id "a1" with "renew"
// gives "/enrollments/a1/renew".
QString enrollmentPath(const QString &enrollmentId, const QString &action)
{
    return QStringLiteral("/enrollments/") + admin_users::pathSegment(enrollmentId) + QLatin1Char('/') + action;
}

AdminEnrollment enrollmentFrom(const QJsonValue &data)
{
    return AdminEnrollment::fromJson(json::expectObject(data));
}

} // namespace

AdminEnrollmentsRepositoryImpl::AdminEnrollmentsRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api))
{
}

// Page and limit are always present, the rest depends on the filter: page 2 with just userId "u1"
// gives limit 20, page 2 and userId "u1".
QVariantMap AdminEnrollmentsRepositoryImpl::searchQuery(int page, const EnrollmentSearch &filter)
{
    QVariantMap query{{QStringLiteral("page"), page}, {QStringLiteral("limit"), pageSize}};
    if (filter.courseId) {
        query.insert(QStringLiteral("courseId"), *filter.courseId);
    }
    if (filter.userId) {
        query.insert(QStringLiteral("userId"), *filter.userId);
    }
    if (filter.status) {
        query.insert(QStringLiteral("status"), enrollments::wireValue(*filter.status));
    }
    // An empty search counts as none, whereas a given id is sent even when it is empty.
    if (filter.search && !filter.search->isEmpty()) {
        query.insert(QStringLiteral("search"), *filter.search);
    }
    return query;
}

QCoro::Task<PaginatedResult<AdminEnrollment>> AdminEnrollmentsRepositoryImpl::search(int page, EnrollmentSearch filter)
{
    // A named local stays in the coroutine frame until the answer has arrived.
    const QVariantMap query = searchQuery(page, filter);
    const QJsonValue data = co_await api_->get(QStringLiteral("/enrollments"), query);
    co_return PaginatedResult<AdminEnrollment>::fromJson(json::expectObject(data), &AdminEnrollment::fromJson);
}

QCoro::Task<AdminEnrollment> AdminEnrollmentsRepositoryImpl::enroll(QString courseId, QString userId,
                                                                    std::optional<QDateTime> expiresAt)
{
    json::OrderedJsonObject body;
    body.add(u"userId", userId).add(u"courseId", courseId);
    // Without an expiry the key is left out rather than sent as null.
    if (expiresAt) {
        body.add(u"expiresAt", expiryWireText(*expiresAt));
    }
    co_return enrollmentFrom(co_await api_->post(QStringLiteral("/enrollments"), body));
}

QCoro::Task<AdminEnrollment> AdminEnrollmentsRepositoryImpl::renew(QString enrollmentId, QDateTime newExpiresAt)
{
    const QString path = enrollmentPath(enrollmentId, QStringLiteral("renew"));
    json::OrderedJsonObject body;
    body.add(u"newExpiresAt", expiryWireText(newExpiresAt));
    co_return enrollmentFrom(co_await api_->post(path, body));
}

QCoro::Task<AdminEnrollment> AdminEnrollmentsRepositoryImpl::cancel(QString enrollmentId)
{
    const QString path = enrollmentPath(enrollmentId, QStringLiteral("cancel"));
    co_return enrollmentFrom(co_await api_->post(path));
}

} // namespace vardek::admin_enrollments
