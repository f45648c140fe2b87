/*
 * Runs one quiz attempt from loading to verdict on top of an asynchronous notifier. An operation
 * that calls the service takes the held state from current(), numbers its request, awaits the
 * repository and hands the returned attempt to applyAnswer, which builds a fresh state and passes
 * it through withTicker before publishing it. withTicker decides from the server's clock whether
 * to count down, stop, or queue a read because the time is up. After a co_await the code checks
 * mounted() or asks current() again, since the page may have gone or the state changed meanwhile.
 */
#include "features/quizzes/application/quiz_attempt_controller.h"

#include "core/network/api_exception.h"
#include "core/network/server_clock.h"
#include "features/quizzes/application/quiz_providers.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <limits>

namespace vardek::quizzes {

namespace {
constexpr std::chrono::seconds kTickInterval{1};
// The reads after one that found the attempt open past its deadline: 1 s, then twice as long each
// time, at most 30 s.
constexpr std::chrono::milliseconds kFirstFollowUp{1000};
constexpr std::chrono::milliseconds kLongestFollowUp{30000};
} // namespace

qint64 QuizAttemptController::secondsUntil(const QDateTime &now, const QDateTime &deadline)
{
    // Integer division truncates toward zero: 59.9 s give 59, 0.9 s give 0, -0.5 s give 0.
    return now.msecsTo(deadline) / 1000;
}

QCoro::Task<QuizAttemptViewState> QuizAttemptController::build()
{
    // Captures the shared timer slots instead of this, so the cleanup does not depend on the
    // instance being alive when it runs.
    ref().onDispose([ticker = ticker_, followUp = followUp_] {
        ticker->reset();
        followUp->reset();
    });
    repository_ = ref().read(quizRepositoryProvider);
    clock_ = ref().read(clockProvider);
    // Held in the coroutine frame so that the controller outlives the suspension and its members
    // can still be read after the co_await. The other coroutines here that await do the same.
    const auto self = keepAlive();
    const auto repository = repository_;
    const QString courseId = std::get<0>(key_);
    const QString lessonId = std::get<1>(key_);
    const std::optional<QString> reviewAttemptId = std::get<2>(key_);
    QuizAttemptViewState state;
    if (reviewAttemptId) {
        state.attempt = co_await repository->getAttempt(courseId, lessonId, *reviewAttemptId);
    } else {
        state.attempt = co_await repository->startAttempt(courseId, lessonId);
    }
    // Disposal has already emptied the timer slots, so withTicker could start a new timer after
    // that cleanup.
    if (!mounted()) {
        co_return state;
    }
    co_return withTicker(std::move(state));
}

// The pointer reaches into the held state: callers copy what they need before setData replaces
// that state, and ask again after a co_await.
const QuizAttemptViewState *QuizAttemptController::current() const
{
    if (!mounted()) {
        return nullptr;
    }
    return this->state().valueOrNull();
}

QuizAttemptViewState QuizAttemptController::withTicker(QuizAttemptViewState state)
{
    // Stops the old countdown first, so that at most one runs whichever branch follows.
    ticker_->reset();
    if (!state.isInProgress() || !state.attempt.expiresAt) {
        followUp_->reset();
        state.remainingSeconds = std::nullopt;
        return state;
    }
    const qint64 r = secondsUntil(ServerClock::now(), *state.attempt.expiresAt);
    // Truncation makes this true up to a second early: with 0.9 s left r is 0 and the time counts
    // as up, so a read made now may find the attempt still open.
    if (r < 1) {
        state.remainingSeconds = 0;
        // Lets through one immediate reload per end of time. The answer to that reload comes back
        // through here, and without the flag an attempt still open would queue reads in a tight
        // loop; the delayed follow-up takes over instead.
        if (!reloadScheduled_) {
            reloadScheduled_ = true;
            scheduleExpiryReload();
        }
        return state;
    }
    // Time again (a deadline moved, a clock corrected): the next end of the time limit starts over.
    reloadScheduled_ = false;
    // Both copies of the unsaved list are cleared because applyAnswer has already filled the state
    // from the member.
    followUp_->reset();
    followUpDelay_ = kFirstFollowUp;
    unsavedAtTimeUp_.clear();
    state.unsavedAtTimeUp.clear();
    state.remainingSeconds = static_cast<int>(std::min<qint64>(r, std::numeric_limits<int>::max()));
    startTicker();
    return state;
}

void QuizAttemptController::scheduleExpiryReload()
{
    // Right after the current work, once the state that reached 0 is the value.
    const std::weak_ptr<void> weak = keepAlive();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, weak] {
            // The page that is sending its answers reads the attempt itself when it is done.
            if (const auto alive = weak.lock(); alive && mounted() && !finishing_) {
                // The task is not awaited; a failed read is caught inside and shows up as
                // expiryReloadFailed.
                reloadAfterExpiry();
            }
        },
        Qt::QueuedConnection);
}

void QuizAttemptController::scheduleFollowUpReload()
{
    // Takes the delay before doubling it, so successive calls wait 1, 2, 4, 8, 16 and then 30 s,
    // where 32 is cut to the limit.
    const std::chrono::milliseconds delay = followUpDelay_;
    followUpDelay_ = std::min(followUpDelay_ * 2, kLongestFollowUp);
    const std::weak_ptr<void> weak = keepAlive();
    *followUp_ = clock_->schedule(delay, [this, weak] {
        if (const auto alive = weak.lock(); alive && mounted() && !finishing_) {
            reloadAfterExpiry();
        }
    });
}

void QuizAttemptController::startTicker()
{
    // A weak reference keeps a waiting timer from prolonging the controller's life. Each call arms
    // one tick, and tick() calls this again while time is left.
    const std::weak_ptr<void> weak = keepAlive();
    *ticker_ = clock_->schedule(kTickInterval, [this, weak] {
        if (const auto alive = weak.lock(); alive && mounted()) {
            tick();
        }
    });
}

void QuizAttemptController::tick()
{
    const QuizAttemptViewState *held = current();
    if (!held || !held->isInProgress() || !held->attempt.expiresAt) {
        ticker_->reset();
        return;
    }
    // Copies the whole state so that the position, running flags and unsaved list survive the
    // tick.
    QuizAttemptViewState next = *held;
    const qint64 r = secondsUntil(ServerClock::now(), *held->attempt.expiresAt);
    // The same boundary as in withTicker: 1.9 s left shows 1 and arms another tick, 0.9 s shows 0
    // and stops.
    if (r > 0) {
        next.remainingSeconds = static_cast<int>(std::min<qint64>(r, std::numeric_limits<int>::max()));
        startTicker();
    } else {
        // Reaching 0 here only publishes the 0, which locks the state. The read that follows comes
        // from a call to sendThenReload or reloadAfterExpiry.
        ticker_->reset();
        next.remainingSeconds = 0;
    }
    setData(std::move(next));
}

void QuizAttemptController::applyAnswer(const QuizAttempt &attempt, quint64 request)
{
    // The mark never goes back: if request 5 is shown and the answer to 4 arrives late, it stays
    // 5.
    shown_ = std::max(shown_, request);
    const QuizAttemptViewState *held = current();
    // Starts from a default state, so the running flags and expiryReloadFailed fall back to false
    // and a successful operation needs no clearing of its own. The unsaved list and the position
    // have to be carried over by hand.
    QuizAttemptViewState next;
    next.attempt = attempt;
    next.unsavedAtTimeUp = unsavedAtTimeUp_;
    const int count = static_cast<int>(attempt.questions.size());
    // Keeps the student's place if the question list shrank: index 7 of 5 questions becomes 4.
    // Zero is handled apart because std::clamp needs its upper bound to be no lower than its lower
    // one.
    next.currentQuestionIndex = count == 0 ? 0 : std::clamp(held ? held->currentQuestionIndex : 0, 0, count - 1);
    setData(withTicker(std::move(next)));
}

QCoro::Task<bool> QuizAttemptController::saveAnswer(QuizAnswerInput answer, std::optional<QString> questionId)
{
    return send(std::move(answer), std::move(questionId), Sending::save);
}

QCoro::Task<bool> QuizAttemptController::checkAnswer(QuizAnswerInput answer, std::optional<QString> questionId)
{
    return send(std::move(answer), std::move(questionId), Sending::check);
}

QCoro::Task<bool> QuizAttemptController::saveAnswerQuietly(QuizAnswerInput answer, QString questionId)
{
    return send(std::move(answer), std::move(questionId), Sending::quietSave);
}

QCoro::Task<bool> QuizAttemptController::send(QuizAnswerInput answer, std::optional<QString> questionId,
                                              Sending sending)
{
    const auto self = keepAlive();
    const QuizAttemptViewState *held = current();
    if (!held || !held->isInProgress() || held->expiryReloadFailed) {
        co_return false;
    }
    // Checked before currentQuestion(), which throws when there are no questions.
    if (!questionId) {
        if (!held->hasQuestions()) {
            co_return false;
        }
        questionId = held->currentQuestion().questionId;
    }
    // Copied before setData below, after which held must not be used.
    const QString attemptId = held->attempt.id;
    // Numbered before the wait, so the numbers follow the order of sending and not the order in
    // which answers arrive.
    const quint64 request = ++requests_;
    if (sending != Sending::quietSave) {
        QuizAttemptViewState running = *held;
        running.isSaving = sending == Sending::save;
        running.isChecking = sending == Sending::check;
        setData(std::move(running));
    }

    const auto repository = repository_;
    const QString courseId = std::get<0>(key_);
    const QString lessonId = std::get<1>(key_);
    QuizAttempt answered;
    try {
        if (sending == Sending::check) {
            answered = co_await repository->checkAnswer(courseId, lessonId, attemptId, *questionId, answer);
        } else {
            answered = co_await repository->submitAnswer(courseId, lessonId, attemptId, *questionId, answer);
        }
    } catch (...) {
        // Clears the flags on the state as it is now, because ticks or navigation may have changed
        // it during the wait. A quiet save set no flag, and one that is set belongs to another
        // operation.
        if (const QuizAttemptViewState *now = current(); now && sending != Sending::quietSave) {
            QuizAttemptViewState cleared = *now;
            cleared.isSaving = false;
            cleared.isChecking = false;
            setData(std::move(cleared));
        }
        throw;
    }
    // False here means only that the page has gone; the service has already answered the request.
    if (!mounted()) {
        co_return false;
    }
    // A background save's answer is not shown over a newer one, nor while another operation runs
    // (whose answer follows); the save itself stands.
    const QuizAttemptViewState *now = current();
    const bool otherRunning = now && (now->isSaving || now->isChecking || now->isSubmitting);
    // For example, quiet save 3 is answered after flag request 4 was shown: 3 > 4 fails, the newer
    // attempt stays on screen and the result is still true.
    if (sending != Sending::quietSave || (request > shown_ && !otherRunning)) {
        applyAnswer(answered, request);
    }
    co_return true;
}

QCoro::Task<bool> QuizAttemptController::flagQuestion(bool flagged, QString questionId)
{
    const auto self = keepAlive();
    const QuizAttemptViewState *held = current();
    // An attempt without a deadline passes the time check, because an empty optional does not
    // equal 0.
    if (!held || !held->isInProgress() || held->remainingSeconds == 0 || held->expiryReloadFailed) {
        co_return false;
    }
    const QString attemptId = held->attempt.id;
    const auto repository = repository_;
    const QString courseId = std::get<0>(key_);
    const QString lessonId = std::get<1>(key_);
    const quint64 request = ++requests_;
    // No running flag was set, so an exception can go straight to the caller with nothing to undo.
    const QuizAttempt answered = co_await repository->flagQuestion(courseId, lessonId, attemptId, questionId, flagged);
    if (!mounted()) {
        co_return false;
    }
    applyAnswer(answered, request);
    co_return true;
}

void QuizAttemptController::goToQuestion(int index)
{
    const QuizAttemptViewState *held = current();
    if (!held || index < 0 || index >= held->questionCount()) {
        return;
    }
    QuizAttemptViewState next = *held;
    next.currentQuestionIndex = index;
    setData(std::move(next));
}

QCoro::Task<> QuizAttemptController::submitAttempt()
{
    const auto self = keepAlive();
    const QuizAttemptViewState *held = current();
    if (!held || held->remainingSeconds == 0 || held->expiryReloadFailed || held->isSubmitting) {
        co_return;
    }
    QuizAttemptViewState running = *held;
    running.isSubmitting = true;
    // Read before setData replaces the state that held points into.
    const QString attemptId = held->attempt.id;
    const quint64 request = ++requests_;
    setData(std::move(running));

    const auto repository = repository_;
    const QString courseId = std::get<0>(key_);
    const QString lessonId = std::get<1>(key_);
    QuizAttempt submitted;
    try {
        submitted = co_await repository->submitAttempt(courseId, lessonId, attemptId);
    } catch (...) {
        // Without this the state would stay locked and the isSubmitting check above would refuse
        // another try.
        if (const QuizAttemptViewState *now = current()) {
            QuizAttemptViewState cleared = *now;
            cleared.isSubmitting = false;
            setData(std::move(cleared));
        }
        throw;
    }
    if (mounted()) {
        applyAnswer(submitted, request);
    }
}

QCoro::Task<> QuizAttemptController::reloadAfterExpiry()
{
    const auto self = keepAlive();
    // Set for direct calls as well, so that withTicker does not queue a second read when this
    // one's answer is still out of time.
    reloadScheduled_ = true;
    const QuizAttemptViewState *held = current();
    if (!held || reloading_) {
        co_return;
    }
    reloading_ = true;
    followUp_->reset();
    const QString attemptId = held->attempt.id;
    const auto repository = repository_;
    const QString courseId = std::get<0>(key_);
    const QString lessonId = std::get<1>(key_);
    const quint64 request = ++requests_;
    try {
        const QuizAttempt reloaded = co_await repository->getAttempt(courseId, lessonId, attemptId);
        // Cleared on success and failure alike, and before the mounted check; otherwise later
        // reloads would return at once.
        reloading_ = false;
        if (!mounted()) {
            co_return;
        }
        applyAnswer(reloaded, request);
        // Still open past its deadline by our estimate: the service has not given its verdict yet.
        if (const QuizAttemptViewState *now = current(); now && now->isInProgress() && now->remainingSeconds == 0) {
            scheduleFollowUpReload();
        }
    } catch (...) {
        reloading_ = false;
        if (const QuizAttemptViewState *now = current()) {
            // Keeps the last attempt on show but locks it. No follow-up is armed after a failure,
            // so the next read needs a new call; its success builds a fresh state without the
            // failed flag.
            QuizAttemptViewState failed = *now;
            failed.remainingSeconds = 0;
            failed.expiryReloadFailed = true;
            setData(std::move(failed));
        }
    }
}

QCoro::Task<> QuizAttemptController::reloadResult()
{
    const auto self = keepAlive();
    const QuizAttemptViewState *held = current();
    if (!held || held->isInProgress()) {
        co_return;
    }
    const QString attemptId = held->attempt.id;
    const auto repository = repository_;
    const QString courseId = std::get<0>(key_);
    const QString lessonId = std::get<1>(key_);
    const quint64 request = ++requests_;
    const QuizAttempt reloaded = co_await repository->getAttempt(courseId, lessonId, attemptId);
    if (mounted()) {
        applyAnswer(reloaded, request);
    }
}

QCoro::Task<QStringList> QuizAttemptController::sendThenReload(QuizAnswerMap answers)
{
    const auto self = keepAlive();
    QStringList saved;
    if (!current() || finishing_) {
        co_return saved;
    }
    // Holds back the queued reload and the follow-up timer, which both test this flag, until the
    // answers are sent.
    finishing_ = true;
    followUp_->reset();
    QStringList unsaved;
    bool closed = false;
    for (const auto &[questionId, answer] : answers) {
        // If the second of three answers fails because the attempt has expired, the first is in
        // saved, the second in unsaved, and the third joins it here without a request.
        if (closed || !mounted()) {
            unsaved.append(questionId);
            continue;
        }
        bool taken = false;
        try {
            taken = co_await saveAnswer(answer, questionId);
        } catch (const ApiException &error) {
            // The service has closed the attempt: the answers after this one would be refused too.
            closed = error.errorCode() == ErrorCode::quizAttemptExpired;
        } catch (...) {
        }
        (taken ? saved : unsaved).append(questionId);
    }
    if (!mounted()) {
        co_return saved;
    }
    finishing_ = false;
    // Stored before the reload because applyAnswer copies this member into the new state. The
    // state is also updated directly below, so the list shows even if the reload fails.
    unsavedAtTimeUp_ = unsaved;
    if (const QuizAttemptViewState *now = current(); now && now->unsavedAtTimeUp != unsaved) {
        QuizAttemptViewState noted = *now;
        noted.unsavedAtTimeUp = unsaved;
        setData(std::move(noted));
    }
    co_await reloadAfterExpiry();
    co_return saved;
}

} // namespace vardek::quizzes
