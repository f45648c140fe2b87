#pragma once

// The assignment settings of a lesson, as the lesson player hands them to the assignment pane:
// the lesson record's own assignment content.

#include "features/course_content/domain/lesson_detail.h"

namespace vardek::assignments {

using AssignmentLessonContent = course_content::AssignmentLessonContent;

} // namespace vardek::assignments
