/*
 * Sorts an enrolment into a learning state, testing access first so that an expired enrolment at
 * 100 % is locked and not completed.
 */
#include "features/enrollments/domain/learning_state.h"

namespace vardek::enrollments {

LearningState learningStateOf(const Enrollment &enrollment)
{
    if (!enrollment.grantsAccess()) {
        return LearningState::locked;
    }
    if (enrollment.status == EnrollmentStatus::completed || enrollment.progressPercent >= 100) {
        return LearningState::completed;
    }
    return enrollment.progressPercent > 0 ? LearningState::inProgress : LearningState::notStarted;
}

} // namespace vardek::enrollments
