#pragma once

// What the question library and its preview show of a bank question: the type labels (the same
// as the student quiz page), the count line, and the attempt question a preview shows, which
// never reveals correctness, feedback or the explanation.

#include "features/administration/assessments/domain/question_records.h"
#include "features/quizzes/domain/quiz_attempt.h"

#include <QList>
#include <QString>

#include <optional>

namespace vardek::assessments {

// The eight types in the order of the type filter.
const QList<QuestionType> &questionTypesInOrder();
// "Multiple choice", "Select all that apply", … "Drag & drop".
QString questionTypeLabel(QuestionType type);
// "1 question", "0 questions", "27 questions".
QString questionCountText(qint64 total);
// "Essay · 5 pt".
QString questionMetaLine(QuestionType type, qint64 points);

// The attempt question of the preview: the override's points when given, the options in the
// question's order (an option without an id gets questionId + "-opt-" + its index), and nothing
// that tells which answer is right.
// The quiz question list's own kind labels ("True / False", "Drag & drop matching", …).
QString quizQuestionKindLabel(QuestionType type);
// The override when present, else the bank question's points.
qint64 effectivePoints(const AdminQuizQuestion &entry);
// "Essay · 5 pt", or "Essay · 3 pt (override)".
QString quizQuestionSubtitle(const AdminQuizQuestion &entry);

quizzes::AttemptQuestion attemptQuestionForPreview(const AdminQuestion &question,
                                                   std::optional<qint64> pointsOverride = std::nullopt);

} // namespace vardek::assessments
