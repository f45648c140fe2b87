/*
 * Declares the ApiClient-backed form of the enrolment repository, which shares ownership of the
 * client and keeps no other state between calls.
 */
#pragma once

#include "features/administration/enrollments/data/admin_enrollments_repository.h"

#include <QVariantMap>

#include <memory>

namespace vardek {
// A forward declaration is enough here, since the class just holds a shared_ptr to it.
class ApiClient;
}

namespace vardek::admin_enrollments {

class AdminEnrollmentsRepositoryImpl final : public AdminEnrollmentsRepository {
public:
    explicit AdminEnrollmentsRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<PaginatedResult<AdminEnrollment>> search(int page, EnrollmentSearch filter) override;
    QCoro::Task<AdminEnrollment> enroll(QString courseId, QString userId, std::optional<QDateTime> expiresAt) override;
    QCoro::Task<AdminEnrollment> renew(QString enrollmentId, QDateTime newExpiresAt) override;
    QCoro::Task<AdminEnrollment> cancel(QString enrollmentId) override;

    // Static because the result depends on the arguments alone, so it can be called without a
    // client.
    static QVariantMap searchQuery(int page, const EnrollmentSearch &filter);

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_enrollments
