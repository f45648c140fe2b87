/*
 * Turns quiz attempts and handed-in work into the titles, status lines and input checks a grader
 * sees. The attempt titles build on one another, from the shortened id through the student's name
 * to the attempt number. Typed points and scores share one whole-number parser, and each range
 * check is paired with a message that states the same limits, so a change to a range has to be
 * made in both. The functions keep no state, and the checks signal refused input with an empty
 * optional.
 */
#include "features/administration/assessments/domain/grading_rules.h"

#include "core/network/web_address.h"
#include "core/utils/app_date_format.h"

namespace vardek::assessments {

namespace {

// Empty text, fractions such as "4.5" and numbers beyond the qint64 range fail the conversion, so
// callers see none and not a misleading 0.
std::optional<qint64> wholeNumber(const QString &typed)
{
    bool ok = false;
    const qint64 value = typed.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

QString studentLabel(const QString &userId)
{
    return QStringLiteral("Student ") + userId.left(8);
}

QString studentTitle(const QString &userId, const std::optional<QString> &fullName)
{
    if (fullName && !fullName->trimmed().isEmpty()) {
        return fullName->trimmed();
    }
    // The ellipsis is added here and not in studentLabel, so callers of the label alone get the
    // plain id prefix.
    return studentLabel(userId) + QStringLiteral("\u2026");
}

QString attemptTitle(const AdminQuizAttemptSummary &attempt, const std::optional<QString> &fullName)
{
    return studentTitle(attempt.userId, fullName) + QStringLiteral(" \u00B7 attempt ")
           + QString::number(attempt.attemptNumber);
}

QString attemptSubtitle(const AdminQuizAttemptSummary &attempt)
{
    if (attempt.submittedAt) {
        return QStringLiteral("Submitted ") + AppDateFormat::full(*attempt.submittedAt);
    }
    return QStringLiteral("Started ") + AppDateFormat::date(attempt.startedAt);
}

QString attemptHeaderText(const quizzes::QuizAttempt &attempt)
{
    if (attempt.status == quizzes::QuizAttemptStatus::graded) {
        // The fallbacks keep the sentence complete when a graded attempt carries no score or
        // result: it then reads 0% and failed.
        return QStringLiteral("Graded \u2014 %1% (%2, pass mark %3%)")
            .arg(attempt.score.value_or(0))
            .arg(attempt.passed.value_or(false) ? QStringLiteral("passed") : QStringLiteral("failed"))
            .arg(attempt.passingScorePercent);
    }
    return QStringLiteral("Pending \u2014 grade the free-text answers below; the attempt finalizes automatically once "
                          "none remain.");
}

QStringList matchedPairLines(const quizzes::AttemptQuestion &question)
{
    QStringList lines;
    // The outer optional is tested before the inner one, and the loop below relies on both being
    // set.
    if (!question.yourAnswer || !question.yourAnswer->matchedPairs) {
        return lines;
    }
    const auto textOf = [&question](const QString &id) {
        const quizzes::AttemptOption *option = question.option(id);
        return option ? option->text : id;
    };
    for (const quizzes::MatchedPair &pair : *question.yourAnswer->matchedPairs) {
        lines.append(QStringLiteral("\u2022 ") + textOf(pair.firstOptionId) + QStringLiteral("  \u2194  ") +
                     textOf(pair.secondOptionId));
    }
    return lines;
}

std::optional<qint64> parseAwardedPoints(const QString &typed, qint64 maxPoints)
{
    const std::optional<qint64> value = wholeNumber(typed);
    // Both ends count: with maxPoints 5, "0" and " 5 " pass, while "6" and "-1" give none.
    if (!value || *value < 0 || *value > maxPoints) {
        return std::nullopt;
    }
    return value;
}

QString awardedPointsMessage(qint64 maxPoints)
{
    return QStringLiteral("Enter points between 0 and %1.").arg(maxPoints);
}

std::optional<qint64> parseSubmissionScore(const QString &typed, std::optional<qint64> maxScore)
{
    const std::optional<qint64> value = wholeNumber(typed);
    // The upper bound applies just when a maximum is given; without one, 250 passes as well as 0.
    if (!value || *value < 0 || (maxScore && *value > *maxScore)) {
        return std::nullopt;
    }
    return value;
}

QString submissionScoreMessage(std::optional<qint64> maxScore)
{
    return maxScore ? QStringLiteral("Enter a score between 0 and %1.").arg(*maxScore)
                    : QStringLiteral("Enter a score of 0 or more");
}

QString submissionScoreHelper(std::optional<qint64> maxScore)
{
    return maxScore ? QStringLiteral("Out of %1").arg(*maxScore) : QStringLiteral("Out of the assignment max score");
}

std::optional<QUrl> openableHandedInFile(const QString &address)
{
    // Strict parsing marks a malformed address invalid, where the tolerant mode would try to
    // repair it and accept something other than what was typed.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isHttpsOrLoopbackAddress(url)) {
        return std::nullopt;
    }
    return url;
}

} // namespace vardek::assessments
