/*
 * Declares the enrolment repository that reads its pages through a shared ApiClient.
 */
#pragma once

#include "features/enrollments/data/enrollments_repository.h"

#include <memory>

namespace vardek {
// A forward declaration is enough, because this header only holds a shared_ptr to the class.
class ApiClient;
}

namespace vardek::enrollments {

class EnrollmentsRepositoryImpl final : public EnrollmentsRepository {
public:
    explicit EnrollmentsRepositoryImpl(std::shared_ptr<ApiClient> api);

    // GET "/enrollments" with "page", "limit" and "sortBy" "enrolledAt".
    QCoro::Task<PaginatedResult<Enrollment>> getMyEnrollments(int page, int limit = 20) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::enrollments
