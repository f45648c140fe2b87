#pragma once

// The module page's completion toggle: marks a lesson complete, or back to not started, with one
// change in flight at a time. On success the course's outline and progress and the lesson's
// detail are read again; a failure is handed to the page, which reports it. Work that ends after
// the owner is gone changes nothing.

#include "core/state/container.h"
#include "features/course_content/domain/course_outline.h"

#include <QObject>
#include <QString>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::course_content {

class LessonCompletionToggle : public QObject {
    Q_OBJECT
public:
    LessonCompletionToggle(state::Container &container, QString courseId, QObject *parent = nullptr);

    // The lesson whose change is in flight, or none.
    const std::optional<QString> &markingLessonId() const { return markingLessonId_; }

    // Starts a change for the lesson: nothing for an administrator or while a change is in
    // flight (false). Sends NOT_STARTED with 0 for a completed lesson, else COMPLETED with 100.
    bool markLessonComplete(const OutlineLesson &lesson, bool viewerIsAdministrator);

Q_SIGNALS:
    // The marking lesson id was set or cleared.
    void markingChanged();
    // The change failed (the mark stays as it was).
    void failed(std::exception_ptr error);

private:
    QCoro::Task<> run(OutlineLesson lesson);

    state::Container &container_;
    QString courseId_;
    std::optional<QString> markingLessonId_;
};

} // namespace vardek::course_content
