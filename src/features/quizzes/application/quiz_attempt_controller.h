#pragma once

// One quiz attempt while its page is open: starts or resumes the lesson's attempt (or loads a
// past one for review), holds it with the student's position and the operations under way,
// counts the remaining time down once a second on the service's clock, saves, checks and flags
// answers, submits the attempt, and reads it again when its time has run out until the service
// gives its verdict. Every change on the service answers with the whole attempt, which replaces
// the one held.
//
// The end of the time limit ends in the service's verdict: the page sends its unsaved answers
// first and then reads the attempt (sendThenReload; the controller's own reload waits while it
// runs); a read that finds the attempt still open past its deadline (the estimate of the
// service's clock ran ahead, or the deadline is still a fraction of a second away) reads again
// after 1, 2, 4 … 30 s, and a read that brings time back restarts the countdown.
//
// The remaining time is recomputed from ServerClock::now() at every tick of the injectable Clock,
// never counted from ticks, so a late tick cannot make the countdown drift.
//
// Operations do nothing (the answering ones answer false) while there is no value. A failure of
// the service reaches the caller of saveAnswer, checkAnswer, flagQuestion and submitAttempt as
// the thrown ApiException, after the running flag has been cleared.

#include "core/async/clock.h"
#include "core/state/providers.h"
#include "features/quizzes/application/quiz_attempt_view_state.h"
#include "features/quizzes/data/quiz_repository.h"
#include "features/quizzes/domain/quiz_answer_map.h"

#include <QString>
#include <QStringList>

#include <chrono>

#include <memory>
#include <optional>
#include <tuple>

namespace vardek::quizzes {

// Course id, lesson id and, for a review, the attempt id (none: start or resume).
using AttemptKey = std::tuple<QString, QString, std::optional<QString>>;

class QuizAttemptController final : public state::AsyncNotifier<QuizAttemptViewState> {
public:
    explicit QuizAttemptController(AttemptKey key) : key_(std::move(key)) {}

    QCoro::Task<QuizAttemptViewState> build() override;

    // Saves the answer (of the current question when no id is given). False without a request
    // when there is no value, the attempt is not in progress or the expiry reload failed; sent
    // also when the time is up (the answers pending at the end are sent then).
    QCoro::Task<bool> saveAnswer(QuizAnswerInput answer, std::optional<QString> questionId = std::nullopt);
    // As saveAnswer, asking the service for the verdict too.
    QCoro::Task<bool> checkAnswer(QuizAnswerInput answer, std::optional<QString> questionId = std::nullopt);
    // False without a request when there is no value, the attempt is not in progress, the time is
    // up or the expiry reload failed.
    QCoro::Task<bool> flagQuestion(bool flagged, QString questionId);
    // Ignored for an index outside the questions; sends nothing.
    void goToQuestion(int index);
    // Nothing happens without a value, when the time is up, the expiry reload failed or a
    // submission runs.
    QCoro::Task<> submitAttempt();
    // Fetches the attempt again after its time ran out; a failure sets expiryReloadFailed. Never
    // throws. A call while a reload is under way sends nothing more.
    QCoro::Task<> reloadAfterExpiry();
    // The end of the time limit as the page runs it: sends the answers one after another in the
    // map's order, then fetches the attempt once. While it runs the controller starts no reload of
    // its own, so the service reads the attempt only after it has every answer. Answers the
    // service did not take go to the state's unsavedAtTimeUp. Never throws; answers the ids of the
    // questions whose answers were saved.
    QCoro::Task<QStringList> sendThenReload(QuizAnswerMap answers);
    // A save in the background (the page's answers shortly after they are given): as saveAnswer,
    // but the page stays usable (no saving flag) and its answer is not shown when an answer to a
    // later request already was.
    QCoro::Task<bool> saveAnswerQuietly(QuizAnswerInput answer, QString questionId);
    bool isFinishingTimeUp() const { return finishing_; }
    // A read of the attempt after its time ran out is under way.
    bool isReloading() const { return reloading_; }
    // Reads a finished attempt again: one submitted for grading may have been graded since. Does
    // nothing for an attempt in progress; a failure is thrown.
    QCoro::Task<> reloadResult();

    // The whole seconds from `now` to `deadline`, truncated toward zero.
    static qint64 secondsUntil(const QDateTime &now, const QDateTime &deadline);

private:
    enum class Sending { save, check, quietSave };
    QCoro::Task<bool> send(QuizAnswerInput answer, std::optional<QString> questionId, Sending sending);
    const QuizAttemptViewState *current() const;
    // The ticker rule: remaining seconds from the server's clock, and the ticker started or
    // stopped; at 0, one automatic reload.
    QuizAttemptViewState withTicker(QuizAttemptViewState state);
    // Shows the service's answer to the request numbered `request` (see requests_).
    void applyAnswer(const QuizAttempt &attempt, quint64 request);
    void startTicker();
    void tick();
    void scheduleExpiryReload();
    // After a read that found the attempt open past its deadline: the next read, later each time.
    void scheduleFollowUpReload();

    AttemptKey key_;
    std::shared_ptr<QuizRepository> repository_;
    Clock *clock_ = nullptr;
    // Cancelled by the build's disposal, which may run before this instance is deleted.
    std::shared_ptr<std::unique_ptr<TimerHandle>> ticker_ = std::make_shared<std::unique_ptr<TimerHandle>>();
    // The next read after one that found the attempt open past its deadline.
    std::shared_ptr<std::unique_ptr<TimerHandle>> followUp_ = std::make_shared<std::unique_ptr<TimerHandle>>();
    std::chrono::milliseconds followUpDelay_{1000};
    bool reloadScheduled_ = false;
    // A reload is under way: another call waits for nothing and sends nothing.
    bool reloading_ = false;
    // sendThenReload runs.
    bool finishing_ = false;
    QStringList unsavedAtTimeUp_;
    // Requests are numbered as they are sent; shown_ is the number of the latest one whose answer
    // is shown (a background save's older answer is not shown over it).
    quint64 requests_ = 0;
    quint64 shown_ = 0;
};

} // namespace vardek::quizzes
