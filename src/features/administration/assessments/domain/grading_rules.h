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
// "Student 1a2b3c4d… · attempt 2".
QString attemptTitle(const AdminQuizAttemptSummary &attempt);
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
// A submission's score: a whole number of 0 or more, surrounding spaces allowed.
std::optional<qint64> parseSubmissionScore(const QString &typed);
// A handed-in file's address that may be opened: https, or http to a loopback host.
std::optional<QUrl> openableHandedInFile(const QString &address);

} // namespace vardek::assessments
