#pragma once

#include "core/network/pagination.h"
#include "features/enrollments/domain/enrollment.h"

#include <qcoro/qcorotask.h>

namespace vardek::enrollments {

class EnrollmentsRepository {
public:
    virtual ~EnrollmentsRepository() = default;

    // One page of the signed-in user's enrolments, in the service's "enrolledAt" order.
    // Throws ApiException, or JsonReadError when an enrolment of the page does not read.
    virtual QCoro::Task<PaginatedResult<Enrollment>> getMyEnrollments(int page, int limit = 20) = 0;
};

} // namespace vardek::enrollments
