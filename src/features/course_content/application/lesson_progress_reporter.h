#pragma once

// What the lesson player tells the service about the lessons it shows: the view report, and the
// progress updates that the player's events become (openings, document pages, video positions,
// quiz attempts, assignment submissions). One per player page; the page tells it the lesson it
// shows, the loaded lesson and the outline. Administrators send view reports only.
//
// Reports are started without waiting for earlier ones; failures are dropped silently. An answer
// for the lesson still shown is kept as the last progress record; every successful report marks
// the outline stale, and the outline is re-read when the page closes (at once when the answer
// comes after the page has gone).

#include "core/async/clock.h"
#include "features/course_content/data/course_content_repository.h"
#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/lesson_detail.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::course_content {

// The documents rule: the update a page report sends, given the stored progress of the lesson.
LessonProgressUpdate documentProgressUpdate(int page, int totalPages, bool reachedEnd,
                                            const std::optional<LessonProgressDetail> &stored);

class LessonProgressReporter : public std::enable_shared_from_this<LessonProgressReporter> {
public:
    LessonProgressReporter(QString courseId, std::shared_ptr<CourseContentRepository> repository, Clock &clock,
                           std::function<void()> invalidateOutlineCaches);

    // The viewer is an administrator: no progress update of any kind is sent.
    void setAdministrator(bool administrator) { administrator_ = administrator; }
    // A lesson change: the per-lesson state (last record, openings, last video second) is forgotten.
    void setLesson(QString lessonId);
    // The loaded lesson of the page's lesson (none while it loads or after a failure).
    void setLoadedLesson(std::optional<LessonDetail> lesson) { loaded_ = std::move(lesson); }
    void setOutline(std::optional<CourseOutline> outline) { outline_ = std::move(outline); }
    // The page goes: the outline is re-read when it is stale. Later answers re-read it at once.
    void close();

    const QString &lessonId() const { return lessonId_; }

    // Events. The openings are sent once per lesson, only for a lesson not completed, and only
    // while `lessonId` is still the page's lesson.
    void noteVideoOpening(const QString &lessonId);
    void noteDocumentOpening(const QString &lessonId);
    void reportDocumentProgress(int page, int totalPages, bool reachedEnd);
    void reportVideoPosition(const QString &lessonId, qint64 seconds);
    // "SUBMITTED" sends IN_PROGRESS 50; "GRADED" marks the outline stale; anything else nothing.
    void onQuizAttemptFinished(const QString &status);
    void onAssignmentSubmitted();
    // The view report ("<lesson id>_<microseconds since the epoch>"), for every viewer.
    void recordLessonView();

    // Completion and stored values.
    bool isCompleted() const;
    bool lessonCompleted(const QString &lessonId) const;
    qint64 percentFor(const QString &lessonId) const;
    std::optional<qint64> resumeSeconds() const;
    bool outlineStale() const { return outlineStale_; }
    const std::optional<LessonProgressDetail> &lastRecord() const { return lastRecord_; }

private:
    std::optional<LessonProgressDetail> storedProgress() const;
    std::optional<OutlineLessonProgress> outlineProgress(const QString &lessonId) const;
    // The outline is re-read when the page closes.
    void markOutlineStale() { outlineStale_ = true; }
    void reportProgress(LessonProgressUpdate update, std::optional<QString> lessonId = std::nullopt);
    static QCoro::Task<> send(std::weak_ptr<LessonProgressReporter> self, std::shared_ptr<CourseContentRepository> repository,
                              std::function<void()> invalidate, QString courseId, QString lessonId,
                              LessonProgressUpdate update);

    QString courseId_;
    std::shared_ptr<CourseContentRepository> repository_;
    Clock &clock_;
    std::function<void()> invalidateOutlineCaches_;
    bool administrator_ = false;
    bool shown_ = true;
    QString lessonId_;
    std::optional<LessonDetail> loaded_;
    std::optional<CourseOutline> outline_;
    std::optional<LessonProgressDetail> lastRecord_;
    bool videoOpeningReported_ = false;
    bool documentOpeningReported_ = false;
    std::optional<qint64> lastVideoSecond_;
    bool outlineStale_ = false;
};

} // namespace vardek::course_content
