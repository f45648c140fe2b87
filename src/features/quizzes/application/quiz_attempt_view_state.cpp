#include "features/quizzes/application/quiz_attempt_view_state.h"

#include <algorithm>
#include <stdexcept>

namespace vardek::quizzes {

namespace {

// The page size of the paging rules: the stored value when above 0, else all questions.
int pageSize(const QuizAttemptViewState &state)
{
    return state.attempt.questionsPerPage > 0 ? state.attempt.questionsPerPage : state.questionCount();
}

} // namespace

const AttemptQuestion &QuizAttemptViewState::currentQuestion() const
{
    if (!hasQuestions()) {
        throw std::logic_error("This quiz attempt has no questions");
    }
    const int index = std::clamp(currentQuestionIndex, 0, questionCount() - 1);
    return attempt.questions.at(index);
}

int QuizAttemptViewState::pageStart() const
{
    if (!hasQuestions()) {
        return 0;
    }
    const int p = pageSize(*this);
    const int index = std::max(0, currentQuestionIndex);
    return (index / p) * p;
}

int QuizAttemptViewState::pageEnd() const
{
    if (!hasQuestions()) {
        return 0;
    }
    // In 64 bits: a page size near the integer limit must not overflow.
    const qint64 end = static_cast<qint64>(pageStart()) + questionsPerPage();
    return static_cast<int>(std::min<qint64>(questionCount(), end));
}

QList<AttemptQuestion> QuizAttemptViewState::questionsOnPage() const
{
    if (!hasQuestions()) {
        return {};
    }
    return attempt.questions.mid(pageStart(), pageEnd() - pageStart());
}

int QuizAttemptViewState::previousPageStart() const
{
    const int p = hasQuestions() ? pageSize(*this) : 1;
    return std::max(0, pageStart() - p);
}

} // namespace vardek::quizzes
