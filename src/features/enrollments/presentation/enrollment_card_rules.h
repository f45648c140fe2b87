#pragma once

// What an enrolment card of My learning shows, as pure decisions of the enrolment.

#include "core/widgets/buttons/app_button_style.h"
#include "core/widgets/feedback/status_pill_style.h"
#include "features/enrollments/domain/enrollment.h"
#include "features/enrollments/domain/learning_state.h"

#include <QString>

#include <optional>

namespace vardek::enrollments {

struct EnrollmentCardPill {
    QString label;
    PillTone tone = PillTone::neutral;
    friend bool operator==(const EnrollmentCardPill &, const EnrollmentCardPill &) = default;
};

struct EnrollmentCardContent {
    LearningState state = LearningState::notStarted;
    QString title;
    // The title in the muted colour (a completed course).
    bool mutedTitle = false;
    // "Completed", "Expired" or "Cancelled"; none for a course not started or in progress.
    std::optional<EnrollmentCardPill> pill;
    // In progress only: the progress clamped to 0..100, shown as a bar and "N% complete".
    std::optional<int> progress;
    // "Expires " and the date, when the enrolment has an expiry (not shown on a locked card).
    QString expiry;
    // A locked card's reason, shown instead of the expiry.
    QString lockedReason;
    QString ctaLabel;
    AppButtonVariant ctaVariant = AppButtonVariant::primary;
    // The main button explains the lock instead of opening the course.
    bool ctaExplainsLock = false;
    // The course summary has a chat (locked cards included).
    bool hasChat = false;
    // A locked card is drawn at 55 %.
    double opacity = 1.0;

    friend bool operator==(const EnrollmentCardContent &, const EnrollmentCardContent &) = default;
};

EnrollmentCardContent enrollmentCardContent(const Enrollment &enrollment);

// "Access ended. Ask an administrator to renew it." for an expired enrolment, "This enrollment
// was cancelled." otherwise.
QString lockedReason(EnrollmentStatus status);

// The card's layout from the width it is given: the row body from 600 px, else the stacked one.
inline bool usesRowBody(int cardWidth)
{
    return cardWidth >= 600;
}

} // namespace vardek::enrollments
