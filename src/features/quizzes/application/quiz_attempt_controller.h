#pragma once

// One quiz attempt while its page is open: starts or resumes the lesson's attempt (or loads a
// past one for review), holds it with the student's position and the operations under way,
// counts the remaining time down once a second on the service's clock, saves, checks and flags
// answers, submits the attempt, and reloads it once when its time has run out. Every change on
// the service answers with the whole attempt, which replaces the one held.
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

#include <QString>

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

    // The whole seconds from `now` to `deadline`, truncated toward zero.
    static qint64 secondsUntil(const QDateTime &now, const QDateTime &deadline);

private:
    enum class Sending { save, check };
    QCoro::Task<bool> send(QuizAnswerInput answer, std::optional<QString> questionId, Sending sending);
    const QuizAttemptViewState *current() const;
    // The ticker rule: remaining seconds from the server's clock, and the ticker started or
    // stopped; at 0, one automatic reload.
    QuizAttemptViewState withTicker(QuizAttemptViewState state);
    void applyAnswer(const QuizAttempt &attempt);
    void startTicker();
    void tick();
    void scheduleExpiryReload();

    AttemptKey key_;
    std::shared_ptr<QuizRepository> repository_;
    Clock *clock_ = nullptr;
    // Cancelled by the build's disposal, which may run before this instance is deleted.
    std::shared_ptr<std::unique_ptr<TimerHandle>> ticker_ = std::make_shared<std::unique_ptr<TimerHandle>>();
    bool reloadScheduled_ = false;
    // A reload is under way: another call waits for nothing and sends nothing.
    bool reloading_ = false;
};

} // namespace vardek::quizzes
