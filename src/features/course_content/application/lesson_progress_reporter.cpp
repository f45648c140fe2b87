/*
 * Turns player events into progress updates and keeps the newest answer for the lesson on show.
 * Events pass through reportProgress, which drops them for administrators and after close, and
 * then through send, which works on copies so that it can outlive the reporter. Questions about
 * completion and progress prefer the last answer, then the loaded lesson or the outline. Answers
 * mark the outline stale, and close acts on that mark once.
 */
#include "features/course_content/application/lesson_progress_reporter.h"

#include <algorithm>
#include <cmath>

namespace vardek::course_content {

LessonProgressUpdate documentProgressUpdate(int page, int totalPages, bool reachedEnd,
                                            const std::optional<LessonProgressDetail> &stored)
{
    qint64 percent = 0;
    if (totalPages != 0) {
        // Page 3 of 8 gives 37.5, rounded to 38; a page beyond the total is held at 100.
        const double raw = std::clamp(static_cast<double>(page) / totalPages * 100.0, 0.0, 100.0);
        percent = static_cast<qint64>(std::round(raw)); // halves away from zero
    }
    // True when the stored record is not completed and already stands at this page. Reaching the
    // end then does not complete the lesson: with page 10 of 10 stored as in progress, a report of
    // page 10 stays in progress at 100 percent. With nothing stored, the same report completes it.
    const bool unfinishedOnThisPage = stored && stored->status != LessonProgressStatus::completed
                                      && stored->lastPageNumber == std::optional<qint64>(page);
    if (reachedEnd && !unfinishedOnThisPage) {
        return LessonProgressUpdate{.status = LessonProgressStatus::completed, .progressPercent = 100, .lastPageNumber = page};
    }
    return LessonProgressUpdate{.status = LessonProgressStatus::inProgress, .progressPercent = percent, .lastPageNumber = page};
}

LessonProgressReporter::LessonProgressReporter(QString courseId, std::shared_ptr<CourseContentRepository> repository,
                                               Clock &clock, std::function<void()> invalidateOutlineCaches)
    : courseId_(std::move(courseId)), repository_(std::move(repository)), clock_(clock),
      invalidateOutlineCaches_(std::move(invalidateOutlineCaches))
{
}

void LessonProgressReporter::setLesson(QString lessonId)
{
    // Naming the same lesson again keeps its state; otherwise its openings would be reported a
    // second time.
    if (lessonId == lessonId_) {
        return;
    }
    lessonId_ = std::move(lessonId);
    loaded_.reset();
    lastRecord_.reset();
    videoOpeningReported_ = false;
    documentOpeningReported_ = false;
    // The stale mark is not reset here: it belongs to the page, and an earlier lesson's change
    // must still reach the outline on close.
    lastVideoSecond_.reset();
}

void LessonProgressReporter::close()
{
    if (!shown_) {
        return;
    }
    // From here on reportProgress sends nothing, and send invalidates the outline itself for
    // answers that arrive late.
    shown_ = false;
    if (outlineStale_ && invalidateOutlineCaches_) {
        invalidateOutlineCaches_();
    }
}

std::optional<LessonProgressDetail> LessonProgressReporter::storedProgress() const
{
    // The last answer is newer than the loaded lesson, so it wins. The loaded lesson counts only
    // if its id matches the lesson on show.
    if (lastRecord_) {
        return lastRecord_;
    }
    if (loaded_ && loaded_->id == lessonId_) {
        return loaded_->progress;
    }
    return std::nullopt;
}

std::optional<OutlineLessonProgress> LessonProgressReporter::outlineProgress(const QString &lessonId) const
{
    if (!outline_) {
        return std::nullopt;
    }
    for (const OutlineLesson &lesson : outline_->allLessons()) {
        if (lesson.id == lessonId) {
            return lesson.progress;
        }
    }
    return std::nullopt;
}

// Once an answer is held it decides alone, even against an outline that still says completed.
// Before that, either the loaded lesson or the outline is enough.
bool LessonProgressReporter::isCompleted() const
{
    if (lastRecord_) {
        return lastRecord_->status == LessonProgressStatus::completed;
    }
    if (loaded_ && loaded_->progress && loaded_->progress->status == LessonProgressStatus::completed) {
        return true;
    }
    const auto outline = outlineProgress(lessonId_);
    return outline && outline->status == LessonProgressStatus::completed;
}

bool LessonProgressReporter::lessonCompleted(const QString &lessonId) const
{
    if (lessonId == lessonId_ && lastRecord_) {
        return lastRecord_->status == LessonProgressStatus::completed;
    }
    const auto outline = outlineProgress(lessonId);
    if (outline && outline->status == LessonProgressStatus::completed) {
        return true;
    }
    // For a lesson that is not on show, the outline is the only source.
    if (lessonId != lessonId_) {
        return false;
    }
    return isCompleted();
}

qint64 LessonProgressReporter::percentFor(const QString &lessonId) const
{
    if (lessonId == lessonId_) {
        const auto stored = storedProgress();
        return stored ? stored->progressPercent : 0;
    }
    const auto outline = outlineProgress(lessonId);
    return outline ? outline->progressPercent : 0;
}

std::optional<qint64> LessonProgressReporter::resumeSeconds() const
{
    // No position is given before the loaded lesson is there, even if an answer is already held.
    if (!loaded_ || loaded_->id != lessonId_) {
        return std::nullopt;
    }
    const auto stored = storedProgress();
    return stored ? stored->lastPositionSeconds : std::nullopt;
}

void LessonProgressReporter::noteVideoOpening(const QString &lessonId)
{
    if (lessonId != lessonId_ || videoOpeningReported_ || isCompleted()) {
        return;
    }
    // Set before sending, so an opening whose report fails is not sent again for this lesson.
    videoOpeningReported_ = true;
    reportProgress(LessonProgressUpdate{.status = LessonProgressStatus::inProgress, .progressPercent = 0});
}

void LessonProgressReporter::noteDocumentOpening(const QString &lessonId)
{
    if (lessonId != lessonId_ || documentOpeningReported_ || isCompleted()) {
        return;
    }
    documentOpeningReported_ = true;
    reportProgress(LessonProgressUpdate{.status = LessonProgressStatus::inProgress, .progressPercent = 0});
}

void LessonProgressReporter::reportDocumentProgress(int page, int totalPages, bool reachedEnd)
{
    reportProgress(documentProgressUpdate(page, totalPages, reachedEnd, storedProgress()));
}

void LessonProgressReporter::reportVideoPosition(const QString &lessonId, qint64 seconds)
{
    // Players can report the same second repeatedly: 42, 42, 43 leads to two updates. Zero and
    // negative positions are ignored.
    if (seconds <= 0 || lastVideoSecond_ == std::optional<qint64>(seconds)) {
        return;
    }
    // An in-progress update must not go out for a lesson that is already completed.
    if (lessonCompleted(lessonId)) {
        return;
    }
    lastVideoSecond_ = seconds;
    // Only the position moves; the known percentage is sent back unchanged, so a lesson at 50
    // stays at 50.
    reportProgress(LessonProgressUpdate{.status = LessonProgressStatus::inProgress,
                                        .progressPercent = percentFor(lessonId),
                                        .lastPositionSeconds = seconds},
                   lessonId);
}

void LessonProgressReporter::onQuizAttemptFinished(const QString &status)
{
    if (status == QLatin1String("SUBMITTED")) {
        reportProgress(LessonProgressUpdate{.status = LessonProgressStatus::inProgress, .progressPercent = 50});
    } else if (status == QLatin1String("GRADED")) {
        markOutlineStale();
    }
}

void LessonProgressReporter::onAssignmentSubmitted()
{
    reportProgress(LessonProgressUpdate{.status = LessonProgressStatus::inProgress, .progressPercent = 50});
}

void LessonProgressReporter::recordLessonView()
{
    // The clock is read in milliseconds and multiplied by 1000, so the last three digits are
    // zeros, and two views of a lesson within one millisecond get the same id.
    const QString viewId = lessonId_ + QLatin1Char('_')
                           + QString::number(clock_.nowUtc().toMSecsSinceEpoch() * 1000);
    auto repository = repository_;
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine. Captures would be lost with the temporary lambda at the first wait.
    [](std::shared_ptr<CourseContentRepository> repo, QString courseId, QString lessonId,
       QString id) -> QCoro::Task<> {
        try {
            co_await repo->recordLessonView(courseId, lessonId, id);
        } catch (...) {
            // A failed view report is dropped.
        }
    }(repository, courseId_, lessonId_, viewId);
}

void LessonProgressReporter::reportProgress(LessonProgressUpdate update, std::optional<QString> lessonId)
{
    if (administrator_ || !shown_) {
        return;
    }
    // Needs a reporter owned by a shared pointer. Otherwise the weak pointer is empty, and every
    // answer is handled as if the page had gone.
    send(weak_from_this(), repository_, invalidateOutlineCaches_, courseId_, lessonId.value_or(lessonId_),
         std::move(update));
}

QCoro::Task<> LessonProgressReporter::send(std::weak_ptr<LessonProgressReporter> self,
                                           std::shared_ptr<CourseContentRepository> repository,
                                           std::function<void()> invalidate, QString courseId, QString lessonId,
                                           LessonProgressUpdate update)
{
    LessonProgressDetail answer;
    try {
        answer = co_await repository->recordProgress(courseId, lessonId, update);
    } catch (...) {
        co_return; // dropped silently
    }
    auto reporter = self.lock();
    // Close has already run or never will, so a stale mark would have no effect; the outline is
    // invalidated directly.
    if (!reporter || !reporter->shown_) {
        if (invalidate) {
            invalidate();
        }
        co_return;
    }
    reporter->markOutlineStale();
    // The lesson may have changed during the request. An answer for the previous one still makes
    // the outline stale but must not become the record of the new one.
    if (reporter->lessonId_ == lessonId) {
        reporter->lastRecord_ = answer;
    }
}

} // namespace vardek::course_content
