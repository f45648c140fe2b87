/*
 * Turns one enrolment into the texts, tones and flags that a card is drawn from, keeping no state
 * between calls. enrollmentCardContent derives the learning state once, and that state picks the
 * button, progress, title colour and opacity; the same state then goes to statusPill, so pill and
 * button cannot disagree. lockedReason stands apart because the dialog that explains a lock uses
 * its wording too.
 */
#include "features/enrollments/presentation/enrollment_card_rules.h"

#include "core/utils/app_date_format.h"
#include "features/murvex/domain/murvex_message.h"

#include <algorithm>

namespace vardek::enrollments {

namespace {

// "Completed" for a completed course, "Expired" or "Cancelled" for a locked one; none otherwise.
std::optional<EnrollmentCardPill> statusPill(LearningState state, EnrollmentStatus status)
{
    // A locked enrolment with any status but expired counts as cancelled, the same split that
    // lockedReason makes, so pill and reason match.
    switch (state) {
    case LearningState::completed: return EnrollmentCardPill{QStringLiteral("Completed"), PillTone::success};
    case LearningState::locked:
        return status == EnrollmentStatus::expired ? EnrollmentCardPill{QStringLiteral("Expired"), PillTone::critical}
                                                   : EnrollmentCardPill{QStringLiteral("Cancelled"), PillTone::neutral};
    case LearningState::notStarted:
    case LearningState::inProgress: break;
    }
    return std::nullopt;
}

} // namespace

QString lockedReason(EnrollmentStatus status)
{
    return status == EnrollmentStatus::expired ? QStringLiteral("Access ended. Ask an administrator to renew it.")
                                               : QStringLiteral("This enrollment was cancelled.");
}

EnrollmentCardContent enrollmentCardContent(const Enrollment &enrollment)
{
    EnrollmentCardContent card;
    card.state = learningStateOf(enrollment);
    card.title = enrollment.course.title;
    // The one rule every screen asks of a course's chat (the chat page and the outline too).
    card.hasChat = murvex::hasCourseChat(enrollment.course);
    if (enrollment.expiresAt) {
        card.expiry = QStringLiteral("Expires ") + AppDateFormat::date(*enrollment.expiresAt);
    }
    switch (card.state) {
    case LearningState::notStarted:
        card.ctaLabel = QStringLiteral("Start");
        break;
    case LearningState::inProgress:
        card.ctaLabel = QStringLiteral("Continue");
        // A value of 130 becomes 100 and -5 becomes 0. The other states leave the optional empty,
        // which keeps a course at 0 % distinct from one without a progress row.
        card.progress = std::clamp(enrollment.progressPercent, 0, 100);
        break;
    case LearningState::completed:
        card.ctaLabel = QStringLiteral("Review");
        card.ctaVariant = AppButtonVariant::secondary;
        card.mutedTitle = true;
        break;
    case LearningState::locked:
        card.ctaLabel = QStringLiteral("Details");
        card.ctaVariant = AppButtonVariant::secondary;
        card.ctaExplainsLock = true;
        card.opacity = 0.55;
        card.lockedReason = lockedReason(enrollment.status);
        // The expiry was filled in before the switch for any enrolment with a date, so it is taken
        // out again here; otherwise the content would hold both an expiry and a reason.
        card.expiry.clear();
        break;
    }
    card.pill = statusPill(card.state, enrollment.status);
    return card;
}

} // namespace vardek::enrollments
