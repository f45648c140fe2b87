#pragma once

// Enrolling one user in several chosen courses: one request per course, strictly one after
// another in the order chosen, all with the same expiry. A failure is remembered (only the last)
// and the next course is tried.

#include "features/administration/enrollments/domain/enroll_choices.h"

#include <exception>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek::admin_enrollments {

class AdminEnrollmentsRepository;

struct EnrollRun {
    int made = 0;
    // The last failure, when one happened.
    std::exception_ptr lastFailure{};
};

QCoro::Task<EnrollRun> enrollInCourses(std::shared_ptr<AdminEnrollmentsRepository> repository, QString userId,
                                       EnrollCourseResult chosen);

} // namespace vardek::admin_enrollments
