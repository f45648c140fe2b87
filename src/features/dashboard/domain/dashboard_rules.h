#pragma once

// What the student's Home tab works out from the summary, the session's user, the clock and the
// enrolments.

#include "features/auth/domain/authenticated_user.h"
#include "features/enrollments/domain/enrollment.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vardek::dashboard {

// The Home tab shows at most this many enrolment covers and upcoming assignments.
inline constexpr int kMaxLearningCovers = 6;
inline constexpr int kMaxUpcomingAssignments = 5;

// "Good morning" before 12, "Good afternoon" from 12 to 16, "Good evening" from 17 (local hour).
QString daypartGreeting(int localHour);
// The user's first name as stored, or "there" without a user or with a blank first name.
QString welcomeName(const std::optional<auth::AuthenticatedUser> &user);
// The greeting, ", " and the name.
QString welcomeTitle(const QDateTime &localNow, const std::optional<auth::AuthenticatedUser> &user);
// "You have N course(s) in progress." unless N is 0: "Pick up a course when you’re ready.".
QString welcomeSubtitle(int coursesInProgress);

// How one enrolment's cover reads on the Home tab.
struct LearningCoverStatus {
    enum class Tone { locked, completed, progress };
    QString label;
    Tone tone = Tone::progress;
    // The progress bar along the cover (progress / 100), when there is one.
    std::optional<double> progressBar;

    friend bool operator==(const LearningCoverStatus &, const LearningCoverStatus &) = default;
};

// Expired: "Expired"; cancelled: "Cancelled"; otherwise 100 % or more: "Completed", else the
// percentage (a completed enrolment below 100 % shows its percentage). The bar shows for an open
// enrolment above 0 %.
LearningCoverStatus learningCoverStatus(const enrollments::Enrollment &enrollment);

// An assignment is overdue once its due time has passed.
bool isOverdue(const QDateTime &dueAt, const QDateTime &now);

} // namespace vardek::dashboard
