/*
 * Decides whether a course is shown as locked, and in which words, from the viewer's role, the
 * enrolment found and the error of the content read. courseAccessLock tests them in that order, so
 * the enrolment's own status outranks the text of a refusal.
 */
#include "features/enrollments/domain/enrollment_access.h"

#include "core/network/api_exception.h"

namespace vardek::enrollments {

namespace {

// The service's refusal of the content (FORBIDDEN or 403), or none for any other outcome.
std::optional<ApiException> refusalOf(const std::exception_ptr &error)
{
    if (!error) {
        return std::nullopt;
    }
    // An exception_ptr can only be inspected by rethrowing it. Other exception types are swallowed
    // because they mean no refusal, not because they are handled.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        if (exception.errorCode() == ErrorCode::forbidden || exception.statusCode() == 403) {
            return exception;
        }
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

EnrollmentLockExplanation EnrollmentLockExplanation::forStatus(EnrollmentStatus status)
{
    if (status == EnrollmentStatus::expired) {
        return {QStringLiteral("Enrollment expired"), QStringLiteral("Access ended. Ask an administrator to renew it."),
                true};
    }
    // courseAccessLock passes only statuses that do not grant access, so what falls through to
    // here from it is cancelled.
    return {QStringLiteral("Enrollment cancelled"), QStringLiteral("This enrollment was cancelled."), false};
}

EnrollmentLockExplanation EnrollmentLockExplanation::notEnrolled()
{
    return {QStringLiteral("Not enrolled"), QStringLiteral("You are not enrolled in this course."), false};
}

std::optional<EnrollmentLockExplanation> courseAccessLock(std::exception_ptr contentError, bool viewerIsAdministrator,
                                                         const CourseEnrollmentLookup &lookup)
{
    if (viewerIsAdministrator) {
        return std::nullopt;
    }
    if (lookup.enrollment && !lookup.enrollment->grantsAccess()) {
        return EnrollmentLockExplanation::forStatus(lookup.enrollment->status);
    }
    const std::optional<ApiException> refusal = refusalOf(contentError);
    // An enrolment that gets this far grants access, so a refusal beside it must not be explained
    // as "Not enrolled".
    if (!refusal || lookup.enrollment) {
        return std::nullopt;
    }
    if (refusal->message().toLower().contains(QStringLiteral("expired"))) {
        return EnrollmentLockExplanation::forStatus(EnrollmentStatus::expired);
    }
    return EnrollmentLockExplanation::notEnrolled();
}

} // namespace vardek::enrollments
