/*
 * Turns the session's user, the clock and enrolments into the greeting, cover labels and overdue
 * flag; the functions keep no state and take the time as an argument.
 */
#include "features/dashboard/domain/dashboard_rules.h"

#include <algorithm>

namespace vardek::dashboard {

QString daypartGreeting(int localHour)
{
    if (localHour < 12) {
        return QStringLiteral("Good morning");
    }
    if (localHour > 16) {
        return QStringLiteral("Good evening");
    }
    return QStringLiteral("Good afternoon");
}

QString welcomeName(const std::optional<auth::AuthenticatedUser> &user)
{
    // Blanks count only in the test; the name is returned untrimmed.
    if (!user || user->firstName.trimmed().isEmpty()) {
        return QStringLiteral("there");
    }
    return user->firstName;
}

QString welcomeTitle(const QDateTime &localNow, const std::optional<auth::AuthenticatedUser> &user)
{
    return daypartGreeting(localNow.toLocalTime().time().hour()) + QStringLiteral(", ") + welcomeName(user);
}

QString welcomeSubtitle(int coursesInProgress)
{
    if (coursesInProgress == 0) {
        return QStringLiteral("Pick up a course when you\u2019re ready.");
    }
    return QStringLiteral("You have %1 course%2 in progress.")
        .arg(coursesInProgress)
        .arg(coursesInProgress == 1 ? QString() : QStringLiteral("s"));
}

LearningCoverStatus learningCoverStatus(const enrollments::Enrollment &enrollment)
{
    using enrollments::EnrollmentStatus;
    // Access is tested before progress, so an expired enrolment at 100 % reads "Expired" and gets
    // no bar.
    if (!enrollment.grantsAccess()) {
        return {enrollment.status == EnrollmentStatus::expired ? QStringLiteral("Expired") : QStringLiteral("Cancelled"),
                LearningCoverStatus::Tone::locked, std::nullopt};
    }
    const int progress = enrollment.progressPercent;
    // Progress 45 gives 0.45 and 137 gives 1.0; 0 or less gives no bar.
    const std::optional<double> bar = progress > 0 ? std::optional<double>(std::min(progress, 100) / 100.0) : std::nullopt;
    if (progress >= 100) {
        return {QStringLiteral("Completed"), LearningCoverStatus::Tone::completed, bar};
    }
    return {QStringLiteral("%1%").arg(progress), LearningCoverStatus::Tone::progress, bar};
}

bool isOverdue(const QDateTime &dueAt, const QDateTime &now)
{
    // The due moment itself is not overdue yet. QDateTime compares moments, so different time
    // zones may be mixed.
    return dueAt < now;
}

} // namespace vardek::dashboard
