#pragma once

// The two enumerations of the quiz records and their wire values. The question bank and the
// grading screens of the administration parse kinds and statuses with the same functions.

#include <QString>

namespace vardek::quizzes {

// In this order: "MCQ_SINGLE", "MCQ_MULTIPLE", "TRUE_FALSE", "YES_NO", "SHORT_ANSWER", "ESSAY",
// "MATCHING", "DRAG_DROP_MATCHING".
enum class QuestionType { mcqSingle, mcqMultiple, trueFalse, yesNo, shortAnswer, essay, matching, dragDropMatching };

QString wireValue(QuestionType type);
// The first member whose wire value equals the text exactly (case-sensitive); any other text
// reads as shortAnswer.
QuestionType questionTypeFromWireValue(const QString &text);
// "QuestionType.mcqSingle", …
QString textForm(QuestionType type);

// The three groups that decide the answer kind everywhere.
// Text kinds: shortAnswer, essay.
bool isTextKind(QuestionType type);
// Matching kinds: matching, dragDropMatching.
bool isMatchingKind(QuestionType type);
// Choice kinds: the other four.
bool isChoiceKind(QuestionType type);
// mcqMultiple, matching and dragDropMatching.
bool supportsPartialFeedback(QuestionType type);

// "IN_PROGRESS", "SUBMITTED" (handed in, awaiting grading), "GRADED".
enum class QuizAttemptStatus { inProgress, submitted, graded };

QString wireValue(QuizAttemptStatus status);
// The member with that wire value; any other text reads as inProgress.
QuizAttemptStatus quizAttemptStatusFromWireValue(const QString &text);
// "QuizAttemptStatus.inProgress", …
QString textForm(QuizAttemptStatus status);

} // namespace vardek::quizzes
