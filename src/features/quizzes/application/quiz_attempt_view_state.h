#pragma once

// What the attempt page shows of one attempt: the attempt as the service last answered it, the
// question the student is on, the remaining time and the operations under way, with the paging
// of the questions.

#include "features/quizzes/domain/quiz_attempt.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace vardek::quizzes {

struct QuizAttemptViewState {
    QuizAttempt attempt;
    // An index into the attempt's questions.
    int currentQuestionIndex = 0;
    // Whole seconds left before the deadline; none when not in progress or without a deadline;
    // 0 once the time is up.
    std::optional<int> remainingSeconds;
    bool isSaving = false;
    bool isChecking = false;
    bool isSubmitting = false;
    // The reload after the end of the time limit failed.
    bool expiryReloadFailed = false;
    // The questions whose answers were still being sent when the time ran out and that the
    // service did not take (refused, failed, or not sent because the attempt had closed), in the
    // order they were given; the result says so. Kept across the service's answers until the
    // countdown runs again.
    QStringList unsavedAtTimeUp;

    bool isInProgress() const { return attempt.status == QuizAttemptStatus::inProgress; }

    // Paging (n questions; p = the attempt's questionsPerPage when above 0, else n).
    int questionCount() const { return static_cast<int>(attempt.questions.size()); }
    bool hasQuestions() const { return questionCount() > 0; }
    // The question at the current index, clamped; throws std::logic_error ("This quiz attempt has
    // no questions") without questions.
    const AttemptQuestion &currentQuestion() const;
    int questionsPerPage() const { return attempt.effectiveQuestionsPerPage(); }
    int pageStart() const;
    int pageEnd() const;
    QList<AttemptQuestion> questionsOnPage() const;
    bool isFirstPage() const { return pageStart() == 0; }
    bool isLastPage() const { return hasQuestions() && pageEnd() >= questionCount(); }
    int previousPageStart() const;

    // Locked: a save, check or submission runs, the time is up, or the expiry reload failed.
    bool isLocked() const
    {
        return isSaving || isChecking || isSubmitting || remainingSeconds == 0 || expiryReloadFailed;
    }
    bool isTimeUp() const { return remainingSeconds == 0 || expiryReloadFailed; }

    friend bool operator==(const QuizAttemptViewState &, const QuizAttemptViewState &) = default;
};

} // namespace vardek::quizzes
