/*
 * Sends one completion change at a time and has the affected data read again when it succeeds. The
 * marking id is both the guard against a second change and what the page can show as busy; it is
 * set before the request and cleared after success or failure.
 */
#include "features/course_content/application/lesson_completion_toggle.h"

#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/domain/module_page_rules.h"

#include <QPointer>

namespace vardek::course_content {

LessonCompletionToggle::LessonCompletionToggle(state::Container &container, QString courseId, QObject *parent)
    : QObject(parent), container_(container), courseId_(std::move(courseId))
{
}

bool LessonCompletionToggle::markLessonComplete(const OutlineLesson &lesson, bool viewerIsAdministrator)
{
    if (viewerIsAdministrator || markingLessonId_) {
        return false;
    }
    markingLessonId_ = lesson.id;
    Q_EMIT markingChanged();
    run(lesson);
    return true;
}

QCoro::Task<> LessonCompletionToggle::run(OutlineLesson lesson)
{
    // The object may be destroyed during the request, so its members are not touched again until
    // this pointer has been checked.
    const QPointer<LessonCompletionToggle> self(this);
    auto repository = container_.read(courseContentRepositoryProvider);
    const QString courseId = courseId_;
    const LessonProgressUpdate update = completionToggleUpdate(lesson);
    std::exception_ptr failure;
    try {
        co_await repository->recordProgress(courseId, lesson.id, update);
    } catch (...) {
        // Kept for later, because the owner must be checked before any signal is sent.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        Q_EMIT failed(failure);
    } else {
        container_.invalidate(courseOutlineProvider(courseId));
        container_.invalidate(courseProgressProvider(courseId));
        container_.invalidate(lessonDetailProvider(CourseLessonKey{courseId, lesson.id}));
    }
    // Checked again, since a slot of the failure signal may have deleted this object.
    if (self) {
        markingLessonId_.reset();
        Q_EMIT markingChanged();
    }
}

} // namespace vardek::course_content
