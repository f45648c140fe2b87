/*
 * Decides how the module page opens, what its completion toggle sends and where a fling leads. The
 * functions are pure: they keep no state and leave navigation and sending to the caller.
 */
#include "features/course_content/domain/module_page_rules.h"

namespace vardek::course_content {

std::optional<int> initialIndex(const OutlineModule &module, const std::optional<QString> &requestedSectionId)
{
    if (module.sections.isEmpty()) {
        return std::nullopt;
    }
    if (requestedSectionId) {
        // An id that the module doesn't hold falls through to the search for a lesson in progress,
        // just as if no section had been requested.
        for (int i = 0; i < module.sections.size(); ++i) {
            if (module.sections.at(i).id == *requestedSectionId) {
                return i;
            }
        }
    }
    for (int i = 0; i < module.sections.size(); ++i) {
        for (const OutlineLesson &lesson : module.sections.at(i).lessons) {
            if (lesson.status() == LessonProgressStatus::inProgress) {
                return i;
            }
        }
    }
    return 0;
}

bool offersCompletionToggle(bool viewerIsAdministrator, LessonType type)
{
    return !viewerIsAdministrator && type != LessonType::quiz && type != LessonType::assignment;
}

LessonProgressUpdate completionToggleUpdate(const OutlineLesson &lesson)
{
    if (lesson.isCompleted()) {
        return LessonProgressUpdate{.status = LessonProgressStatus::notStarted, .progressPercent = 0};
    }
    return LessonProgressUpdate{.status = LessonProgressStatus::completed, .progressPercent = 100};
}

ModuleSwipeAction moduleSwipeAction(double velocity, bool hasPrevious, bool hasNext)
{
    // Both limits are strict, so exactly 700 or -700 does nothing. A fling of 900 on the first
    // module leaves for the course, while -900 on the last one has no effect.
    if (velocity > moduleFlingVelocity) {
        return hasPrevious ? ModuleSwipeAction::previousModule : ModuleSwipeAction::backToCourse;
    }
    if (velocity < -moduleFlingVelocity) {
        return hasNext ? ModuleSwipeAction::nextModule : ModuleSwipeAction::none;
    }
    return ModuleSwipeAction::none;
}

bool edgeSwipeGoesBack(double velocity)
{
    return velocity > edgeBackVelocity;
}

} // namespace vardek::course_content
