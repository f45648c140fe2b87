#pragma once

// The administrators' enrolment calls over "/enrollments". Ids go into paths percent-encoded as
// one segment; an empty, "." or ".." id fails before any request. ApiException passes unchanged.

#include "core/network/pagination.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::admin_enrollments {

struct EnrollmentSearch {
    std::optional<QString> courseId{};
    std::optional<QString> userId{};
    std::optional<EnrollmentStatus> status{};
    std::optional<QString> search{};
};

class AdminEnrollmentsRepository {
public:
    static constexpr int pageSize = 20;

    virtual ~AdminEnrollmentsRepository() = default;

    // GET "/enrollments" with "page", "limit" (20), "courseId", "userId", "status" (only when
    // given) and "search" (only when given and not empty).
    virtual QCoro::Task<PaginatedResult<AdminEnrollment>> search(int page, EnrollmentSearch filter) = 0;
    // POST "/enrollments" {"userId", "courseId", "expiresAt" (only when given)}.
    virtual QCoro::Task<AdminEnrollment> enroll(QString courseId, QString userId, std::optional<QDateTime> expiresAt) = 0;
    // POST "/enrollments/<id>/renew" {"newExpiresAt"}.
    virtual QCoro::Task<AdminEnrollment> renew(QString enrollmentId, QDateTime newExpiresAt) = 0;
    // POST "/enrollments/<id>/cancel" without a body.
    virtual QCoro::Task<AdminEnrollment> cancel(QString enrollmentId) = 0;
};

} // namespace vardek::admin_enrollments
