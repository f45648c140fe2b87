#pragma once

// The texts and checks of the grading pages: a student's short label, an attempt's subtitle and
// header, the answer lines of a matching answer, the points a grader may enter, the score of a
// submission's grade and which handed-in file addresses may be opened.

#include "features/administration/assessments/domain/grading_records.h"
#include "features/quizzes/domain/quiz_attempt.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vardek::assessments {

// "Student " and the first eight characters of the id (all of a shorter one).
QString studentLabel(const QString &userId);
// The student's name when it is known (not blank), else "Student 1a2b3c4d…".
QString studentTitle(const QString &userId, const std::optional<QString> &fullName = std::nullopt);
// "Student 1a2b3c4d… · attempt 2", or "Amara Okafor · attempt 2" with the name.
QString attemptTitle(const AdminQuizAttemptSummary &attempt, const std::optional<QString> &fullName = std::nullopt);
// "Submitted " + the full date and time, else "Started " + the date.
QString attemptSubtitle(const AdminQuizAttemptSummary &attempt);
// "Graded — 80% (passed, pass mark 60%)" or the pending sentence.
QString attemptHeaderText(const quizzes::QuizAttempt &attempt);
// One line per matched pair: "• " first "  ↔  " second; an id the question does not list shows
// as the id.
QStringList matchedPairLines(const quizzes::AttemptQuestion &question);
// The points a grader typed: a whole number from 0 to the question's points, surrounding spaces
// allowed; none otherwise.
std::optional<qint64> parseAwardedPoints(const QString &typed, qint64 maxPoints);
// "Enter points between 0 and 5."
QString awardedPointsMessage(qint64 maxPoints);
// A submission's score: a whole number of 0 or more (up to the assignment's maximum when it has
// one), surrounding spaces allowed.
std::optional<qint64> parseSubmissionScore(const QString &typed, std::optional<qint64> maxScore = std::nullopt);
// "Enter a score of 0 or more", or "Enter a score between 0 and 20." with a maximum.
QString submissionScoreMessage(std::optional<qint64> maxScore);
// Under the score: "Out of 20", or "Out of the assignment max score" when it is not known.
QString submissionScoreHelper(std::optional<qint64> maxScore);
// A handed-in file's address that may be opened: https, or http to a loopback host.
std::optional<QUrl> openableHandedInFile(const QString &address);

} // namespace vardek::assessments
