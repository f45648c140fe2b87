/*
 * Turns quiz records and plain counts into the texts, tile states and layout numbers of the quiz
 * screens. The functions keep no state between calls, so they can run in any order. navTileState
 * is the centre of the navigation: the tooltip puts its result into words and answeredTileCount
 * sums it, while progressAnsweredCount builds its total from the attempt and the unsaved answers
 * of the page. Question indexes come in zero-based and gain 1 on becoming text or question
 * numbers.
 */
#include "features/quizzes/domain/quiz_display_rules.h"

#include <algorithm>
#include <cmath>

namespace vardek::quizzes {

QString countdownText(int seconds)
{
    // Clamped before the split because % keeps the sign: -5 would otherwise put a minus into the
    // seconds.
    const int s = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool isCountdownUrgent(int seconds)
{
    return seconds < 60;
}

QString questionTypeLabel(QuestionType type)
{
    switch (type) {
    case QuestionType::mcqSingle: return QStringLiteral("Multiple choice");
    case QuestionType::mcqMultiple: return QStringLiteral("Select all that apply");
    case QuestionType::trueFalse: return QStringLiteral("True or false");
    case QuestionType::yesNo: return QStringLiteral("Yes or no");
    case QuestionType::shortAnswer: return QStringLiteral("Short answer");
    case QuestionType::essay: return QStringLiteral("Essay");
    case QuestionType::matching: return QStringLiteral("Matching");
    case QuestionType::dragDropMatching: return QStringLiteral("Drag & drop");
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
    // warn about a kind without a label.
    return QStringLiteral("Short answer");
}

QString pointsLabel(int points)
{
    return QString::number(points) + (points == 1 ? QStringLiteral(" point") : QStringLiteral(" points"));
}

QString questionHeaderText(const AttemptQuestion &question, std::optional<int> questionNumber)
{
    QString text;
    if (questionNumber) {
        text = QStringLiteral("Question %1 · ").arg(*questionNumber);
    }
    return text + questionTypeLabel(question.type) + QStringLiteral(" · ") + pointsLabel(question.points);
}

QString reviewPointsLabel(const AttemptQuestion &question)
{
    // Tests that points were awarded, not how many, so an awarded 0 of 2 still reads "0 / 2 pts".
    if (question.yourAnswer && question.yourAnswer->pointsAwarded) {
        return QStringLiteral("%1 / %2 pts").arg(*question.yourAnswer->pointsAwarded).arg(question.points);
    }
    return QString::number(question.points) + (question.points == 1 ? QStringLiteral(" pt") : QStringLiteral(" pts"));
}

QString optionLetter(int index)
{
    return QString(QChar(65 + index));
}

QString timeLimitFact(std::optional<int> seconds)
{
    if (!seconds) {
        return QStringLiteral("No time limit");
    }
    // Adding 59 before the integer division rounds up: 61 gives 120 / 60 = 2, but 60 gives 119 /
    // 60 = 1. Widening first keeps the sum from overflowing.
    const qint64 minutes = (static_cast<qint64>(*seconds) + 59) / 60;
    return QStringLiteral("Time limit: %1 minutes").arg(std::max<qint64>(0, minutes));
}

QString passingScoreFact(int percent)
{
    return QStringLiteral("Passing score: %1%").arg(percent);
}

QString attemptsFact(int used, int maximum)
{
    return QStringLiteral("Attempts: %1 of %2").arg(used).arg(maximum);
}

QString questionsPerPageFact(int perPage)
{
    if (perPage <= 0) {
        return QStringLiteral("All questions on one page");
    }
    if (perPage == 1) {
        return QStringLiteral("1 question per page");
    }
    return QStringLiteral("%1 questions per page").arg(perPage);
}

std::pair<int, int> navigationStripWindow(int count, int current)
{
    // Nine tiles, up to four of them before the current one. Near the end the window slides back
    // to stay full: count 12 and current 10 start as [6, 15) and become [3, 12). With fewer than
    // nine questions the start stays at 0, so count 5 gives [0, 5).
    int start = std::max(0, current - 4);
    int end = start + 9;
    if (end > count) {
        start = std::max(0, count - 9);
        end = count;
    }
    return {start, end};
}

NavTileState navTileState(const AttemptQuestion &question, int index, int currentIndex, bool unsaved)
{
    NavTileState state;
    state.current = index == currentIndex;
    state.answered = question.isAnswered() || unsaved;
    // A saved verdict can exist before the solution is revealed, so this check keeps it off the
    // tile until then. A revealed question with an unknown verdict stays at none.
    if (question.isRevealed()) {
        if (const auto verdict = question.reviewIsCorrect()) {
            state.correctness = *verdict ? TileCorrectness::correct : TileCorrectness::incorrect;
        }
    }
    state.flagged = question.flagged;
    return state;
}

QString navTileTooltip(int index, const NavTileState &state)
{
    QStringList words;
    if (state.current) {
        words << QStringLiteral("current");
    }
    if (state.correctness == TileCorrectness::correct) {
        words << QStringLiteral("correct");
    } else if (state.correctness == TileCorrectness::incorrect) {
        words << QStringLiteral("incorrect");
    }
    words << (state.answered ? QStringLiteral("answered") : QStringLiteral("not answered"));
    if (state.flagged) {
        words << QStringLiteral("flagged");
    }
    return QStringLiteral("Question %1 (%2)").arg(index + 1).arg(words.join(QStringLiteral(", ")));
}

int answeredTileCount(const QList<AttemptQuestion> &questions, int currentIndex, const QStringList &unsaved)
{
    int count = 0;
    for (int i = 0; i < questions.size(); ++i) {
        const AttemptQuestion &question = questions.at(i);
        // Asks navTileState instead of repeating its test, so the total cannot drift from the
        // tiles; currentIndex does not affect the answered flag.
        count += navTileState(question, i, currentIndex, unsaved.contains(question.questionId)).answered ? 1 : 0;
    }
    return count;
}

QString navigationCountsText(int answered, int count, int flagged)
{
    if (flagged > 0) {
        return QStringLiteral("%1 of %2 answered · %3 flagged").arg(answered).arg(count).arg(flagged);
    }
    return QStringLiteral("%1 of %2 answered").arg(answered).arg(count);
}

int flaggedCount(const QList<AttemptQuestion> &questions)
{
    return static_cast<int>(
        std::count_if(questions.begin(), questions.end(), [](const AttemptQuestion &q) { return q.flagged; }));
}

int navigationGridColumns(double availableWidth, double textScale)
{
    // The lower bound keeps the divisor above zero. A width of 300 gives 6 columns at scale 1 and
    // 3 at scale 2 (300 / 88, rounded down).
    const double unit = 44.0 * std::max(0.01, textScale);
    const double columns = std::floor(std::max(0.0, availableWidth) / unit);
    return static_cast<int>(std::clamp(columns, 2.0, 6.0));
}

WrapLayout navigationWrapLayout(double availableWidth, double extent)
{
    const double usable = std::max(availableWidth - 16.0, extent);
    // A row of n tiles has n - 1 gaps, so one gap is added to the width before dividing by tile
    // plus gap. Width 380 and extent 44: usable is 364, and 370 / 50 = 7.4 gives 7 columns.
    const int columns = static_cast<int>(std::clamp(std::floor((usable + 6.0) / (extent + 6.0)), 1.0, 99.0));
    // Must return here, since the division by columns - 1 below would be by zero.
    if (columns == 1) {
        return WrapLayout{1, 6};
    }
    // In the same example 364 - 308 - 36 leaves 20 for six gaps, so each grows from 6 to about
    // 9.3.
    const double spare = usable - columns * extent - (columns - 1) * 6.0;
    return WrapLayout{columns, std::max(6.0, 6.0 + spare / (columns - 1))};
}

QString progressHeaderText(int currentIndex, int pageStart, int pageEnd, int count, bool singleQuestionPage)
{
    if (singleQuestionPage) {
        return QStringLiteral("Question %1 of %2").arg(currentIndex + 1).arg(count);
    }
    // pageEnd is exclusive, so only the start gains 1: 5 and 10 read "Questions 6–10".
    return QStringLiteral("Questions %1–%2 of %3").arg(pageStart + 1).arg(pageEnd).arg(count);
}

int progressAnsweredCount(const QuizAttempt &attempt, const QList<AttemptQuestion> &pageQuestions,
                          const QuizAnswerMap &pending)
{
    int count = attempt.answeredCount();
    for (const AttemptQuestion &question : pageQuestions) {
        // answeredCount already includes questions answered on the service, so a pending edit of
        // one must not count twice.
        if (!question.isAnswered() && pending.contains(question.questionId)) {
            ++count;
        }
    }
    return count;
}

DraftAdoption adoptRestoredDrafts(const QuizAnswerMap &pending, const QuizAnswerMap &stored, const QuizAttempt &attempt)
{
    DraftAdoption out{pending, {}, {}};
    for (const auto &[questionId, answer] : stored) {
        const AttemptQuestion *question = nullptr;
        for (const AttemptQuestion &candidate : attempt.questions) {
            if (candidate.questionId == questionId) {
                question = &candidate;
            }
        }
        // Tested before the pending lookup, so a draft equal to the saved answer is dropped even
        // when memory holds another answer. Without a saved answer the comparison is false and the
        // draft goes on.
        if (!question || question->savedAnswerInput() == answer) {
            out.dropped << questionId;
            continue;
        }
        // A draft that loses to an answer in memory is listed neither as adopted nor as dropped.
        if (out.pending.contains(questionId)) {
            continue;
        }
        out.pending.insert(questionId, answer);
        out.adopted << questionId;
    }
    return out;
}

QList<int> questionNumbersOf(const QuizAttempt &attempt, const QStringList &questionIds)
{
    QList<int> numbers;
    for (const QString &id : questionIds) {
        for (qsizetype i = 0; i < attempt.questions.size(); ++i) {
            if (attempt.questions.at(i).questionId == id) {
                numbers.append(static_cast<int>(i) + 1);
                // The first match ends the search, so a listed id gives one number at most; an id
                // listed twice gives its number twice.
                break;
            }
        }
    }
    return numbers;
}

QString unsavedAtTimeUpText(const QList<int> &questionNumbers)
{
    if (questionNumbers.isEmpty()) {
        return {};
    }
    if (questionNumbers.size() == 1) {
        return QStringLiteral("Your answer to question %1 wasn't saved before the time ran out.").arg(questionNumbers.first());
    }
    QStringList numbers;
    for (int number : questionNumbers) {
        numbers.append(QString::number(number));
    }
    // Taken off before joining so that "and" can precede it: 3, 5, 8 becomes "3, 5" and "8". At
    // least two numbers are left here, so the joined part is never empty.
    const QString last = numbers.takeLast();
    return QStringLiteral("Your answers to questions %1 and %2 weren't saved before the time ran out.")
        .arg(numbers.join(QStringLiteral(", ")), last);
}

QString describeAnswer(const AttemptQuestion &question)
{
    const QString notAnswered = QStringLiteral("Not answered");
    if (!question.yourAnswer) {
        return notAnswered;
    }
    const StudentAnswer &answer = *question.yourAnswer;
    const auto label = [&question](const QString &id) {
        const AttemptOption *option = question.option(id);
        return option ? option->displayLabel() : QStringLiteral("?");
    };
    if (isTextKind(question.type)) {
        // Trimming serves only the blank test; the text is returned with its outer spaces.
        if (!answer.answerText || answer.answerText->trimmed().isEmpty()) {
            return notAnswered;
        }
        return *answer.answerText;
    }
    QStringList lines;
    if (isMatchingKind(question.type)) {
        for (const MatchedPair &pair : answer.matchedPairs.value_or(QList<MatchedPair>())) {
            lines << label(pair.firstOptionId) + QStringLiteral(" ↔ ") + label(pair.secondOptionId);
        }
    } else {
        for (const QString &id : answer.selectedOptionIds.value_or(QStringList())) {
            lines << label(id);
        }
    }
    return lines.isEmpty() ? notAnswered : lines.join(QLatin1Char('\n'));
}

} // namespace vardek::quizzes
