/*
 * Sends the chosen enrolments one by one and counts the successes in an EnrollRun, so a failing
 * course does not end the run.
 */
#include "features/administration/enrollments/application/enroll_run.h"

#include "features/administration/enrollments/data/admin_enrollments_repository.h"

namespace vardek::admin_enrollments {

QCoro::Task<EnrollRun> enrollInCourses(std::shared_ptr<AdminEnrollmentsRepository> repository, QString userId,
                                       EnrollCourseResult chosen)
{
    EnrollRun run;
    for (const EnrollCourseChoice &choice : chosen.choices) {
        try {
            const QString courseId = choice.courseId;
            const std::optional<QDateTime> expiresAt = chosen.expiresAt;
            (void)co_await repository->enroll(courseId, userId, expiresAt);
            ++run.made;
        } catch (...) {
            // Kept as a pointer so the loop can go on: if courses 1 and 3 of 3 fail, made is 1 and
            // this holds the failure of course 3.
            run.lastFailure = std::current_exception();
        }
    }
    co_return run;
}

} // namespace vardek::admin_enrollments
