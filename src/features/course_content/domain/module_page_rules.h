#pragma once

// The rules of the module page: which section opens first, what a completion toggle sends, and
// what a horizontal fling or an edge swipe does.

#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/lesson_detail.h"

#include <QString>

#include <optional>

namespace vardek::course_content {

// The index of the section to open first: none without sections; the requested section when the
// module holds it; else the first section with a lesson in progress; else the first section.
std::optional<int> initialIndex(const OutlineModule &module, const std::optional<QString> &requestedSectionId);

// A toggle is offered to viewers who are not administrators, on lessons that are not quizzes or
// assignments.
bool offersCompletionToggle(bool viewerIsAdministrator, LessonType type);

// What a toggle sends: NOT_STARTED with 0 for a completed lesson, else COMPLETED with 100.
LessonProgressUpdate completionToggleUpdate(const OutlineLesson &lesson);

// The pager's answer to a horizontal drag that ends with `velocity` (logical pixels per second,
// positive towards the right). Above 700: the previous module, or back to the course on the
// first; below −700: the next module, nothing on the last; anything else: nothing.
enum class ModuleSwipeAction { none, previousModule, nextModule, backToCourse };
inline constexpr double moduleFlingVelocity = 700;
ModuleSwipeAction moduleSwipeAction(double velocity, bool hasPrevious, bool hasNext);

// A drag on the left-edge strip that ends faster than 250 towards the right goes back.
inline constexpr double edgeBackVelocity = 250;
inline constexpr int edgeBackStripWidth = 28;
bool edgeSwipeGoesBack(double velocity);

} // namespace vardek::course_content
