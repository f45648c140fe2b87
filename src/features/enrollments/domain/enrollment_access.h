#pragma once

// Whether a course's content is open to the signed-in user: the answer of the enrolment look-up
// and the lock rule that turns it, or a refused read, into an explanation.

#include "features/enrollments/domain/enrollment.h"

#include <QString>

#include <exception>
#include <optional>

namespace vardek::enrollments {

// The answer of the enrolment look-up for one course.
struct CourseEnrollmentLookup {
    // The answer is final; an unresolved look-up has no enrolment.
    bool resolved = false;
    std::optional<Enrollment> enrollment;

    static CourseEnrollmentLookup unresolved() { return {}; }
    static CourseEnrollmentLookup found(std::optional<Enrollment> enrollment) { return {true, std::move(enrollment)}; }

    friend bool operator==(const CourseEnrollmentLookup &, const CourseEnrollmentLookup &) = default;
};

// What a lock view says.
struct EnrollmentLockExplanation {
    QString title;
    QString message;
    // An ended access rather than a refusal (the view shows a timer-off mark).
    bool isExpired = false;

    // "Enrollment expired" for expired, "Enrollment cancelled" for any other status.
    static EnrollmentLockExplanation forStatus(EnrollmentStatus status);
    static EnrollmentLockExplanation notEnrolled();

    friend bool operator==(const EnrollmentLockExplanation &, const EnrollmentLockExplanation &) = default;
};

// The lock of a course, first matching rule wins:
//   an administrator is never locked;
//   a found enrolment that is neither active nor completed locks with its status;
//   a refusal (ApiException FORBIDDEN or status 403) locks only when no enrolment was found:
//   "expired" in its message (any case) gives the expired explanation, else "Not enrolled";
//   anything else (no error, another error) is no lock, and the caller shows its own error.
// Whether the look-up is resolved does not matter: an unresolved look-up found nothing.
std::optional<EnrollmentLockExplanation> courseAccessLock(std::exception_ptr contentError, bool viewerIsAdministrator,
                                                         const CourseEnrollmentLookup &lookup);

} // namespace vardek::enrollments
