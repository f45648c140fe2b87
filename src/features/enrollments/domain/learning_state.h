#pragma once

// How a student's enrolment reads on the learning screens.

#include "features/enrollments/domain/enrollment.h"

namespace vardek::enrollments {

enum class LearningState { notStarted, inProgress, completed, locked };

// Expired or cancelled: locked; completed, or active at 100 % or more: completed; active at
// 1 to 99 %: in progress; active at 0 % or less: not started.
LearningState learningStateOf(const Enrollment &enrollment);

} // namespace vardek::enrollments
