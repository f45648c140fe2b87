#pragma once

// The words and numbers the quiz screens show, as pure functions of the records: the countdown,
// the labels of kinds and points, the intro's facts, the navigation's window, tile states and
// grid, the progress header, how an answer reads in a review, and which restored drafts the
// attempt page adopts.

#include "features/quizzes/domain/quiz_answer_map.h"
#include "features/quizzes/domain/quiz_attempt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vardek::quizzes {

// ---- Countdown
// Whole minutes with at least two digits, a colon and the seconds of the minute with two:
// 125 → "02:05", 59 → "00:59", 6000 → "100:00". Negative values read as 0.
QString countdownText(int seconds);
// Under 60 seconds.
bool isCountdownUrgent(int seconds);

// ---- Kinds and points
// "Multiple choice", "Select all that apply", "True or false", "Yes or no", "Short answer",
// "Essay", "Matching", "Drag & drop".
QString questionTypeLabel(QuestionType type);
// "1 point", "2 points", "0 points".
QString pointsLabel(int points);
// The question page's header: "Question 3 · Multiple choice · 2 points" (the first part only
// with a number).
QString questionHeaderText(const AttemptQuestion &question, std::optional<int> questionNumber);
// The review's points chip: "<awarded> / <points> pts" when the answer carries awarded points,
// else "1 pt" or "<points> pts".
QString reviewPointsLabel(const AttemptQuestion &question);
// The letter badge of the option at `index` in position order: "A", "B", …
QString optionLetter(int index);

// ---- Intro facts
// "No time limit", or "Time limit: <minutes rounded up> minutes".
QString timeLimitFact(std::optional<int> seconds);
QString passingScoreFact(int percent);
QString attemptsFact(int used, int maximum);
// "1 question per page", "<n> questions per page", "All questions on one page" (0 or less).
QString questionsPerPageFact(int perPage);

// ---- Navigation
// The tiles [first, second) the strip shows for n questions around the current index k.
std::pair<int, int> navigationStripWindow(int count, int current);

enum class TileCorrectness { none, correct, incorrect };

struct NavTileState {
    bool current = false;
    bool answered = false;
    TileCorrectness correctness = TileCorrectness::none;
    bool flagged = false;
    friend bool operator==(const NavTileState &, const NavTileState &) = default;
};

// The state of question `index`: answered on the service, or holding an answer of the current page
// that is not saved yet (`unsaved`); correctness only once the question is revealed.
NavTileState navTileState(const AttemptQuestion &question, int index, int currentIndex, bool unsaved);
// "Question 4 (current, not answered, flagged)".
QString navTileTooltip(int index, const NavTileState &state);
// How many questions' tiles read answered, with `unsaved` the questions of the current page that
// hold an answer not saved yet: the same count as the progress header's.
int answeredTileCount(const QList<AttemptQuestion> &questions, int currentIndex, const QStringList &unsaved);
// "3 of 12 answered · 2 flagged" or "3 of 12 answered".
QString navigationCountsText(int answered, int count, int flagged);
int flaggedCount(const QList<AttemptQuestion> &questions);
// The side panel's grid: the available width over 44 text-scale units, held between 2 and 6.
int navigationGridColumns(double availableWidth, double textScale);

struct WrapLayout {
    int columns = 1;
    double gap = 6;
    friend bool operator==(const WrapLayout &, const WrapLayout &) = default;
};
// The sheet's justified wrap of tiles of `extent`: w = width − 16 (at least the extent); columns
// = (w + 6) / (extent + 6) held between 1 and 99; the spare width shared among the gaps.
WrapLayout navigationWrapLayout(double availableWidth, double extent);

// ---- Attempt page
// "Question 3 of 12" on a single-question page, else "Questions 6–10 of 12".
QString progressHeaderText(int currentIndex, int pageStart, int pageEnd, int count, bool singleQuestionPage);
// The answered count of the header: answered on the service, plus questions of the page that are
// not answered on the service but hold an unsaved answer.
int progressAnsweredCount(const QuizAttempt &attempt, const QList<AttemptQuestion> &pageQuestions,
                          const QuizAnswerMap &pending);

// Restored drafts that the page adopts: a stored draft is added for a question of the attempt that
// holds no unsaved answer yet (answers in memory win). A draft that differs from the answer saved
// on the service is adopted too: it was given after that answer and never reached the service (a
// save that failed on leaving). Dropped: drafts equal to the saved answer (already saved) and
// drafts of questions the attempt does not have.
struct DraftAdoption {
    QuizAnswerMap pending; // the unsaved answers afterwards
    QStringList adopted;   // question ids taken from the drafts
    QStringList dropped;   // question ids whose drafts are dropped
};
DraftAdoption adoptRestoredDrafts(const QuizAnswerMap &pending, const QuizAnswerMap &stored,
                                  const QuizAttempt &attempt);

// The positions (from 1) of the questions with these ids in the attempt, in the ids' order; ids
// the attempt does not have are left out.
QList<int> questionNumbersOf(const QuizAttempt &attempt, const QStringList &questionIds);
// What the result says of answers the service did not take when the time ran out: "Your answer to
// question 8 wasn't saved before the time ran out." / "Your answers to questions 3, 5 and 8 weren't
// saved before the time ran out."; empty for none.
QString unsavedAtTimeUpText(const QList<int> &questionNumbers);

// ---- Review
// How the answer reads in a review: "Not answered", the text, the chosen options' labels one per
// line, or one "first ↔ second" line per pair ("?" for an id the question does not have).
QString describeAnswer(const AttemptQuestion &question);

} // namespace vardek::quizzes
