#include "features/administration/assessments/domain/grading_rules.h"

#include "core/utils/app_date_format.h"


namespace vardek::assessments {

namespace {

// The rule of the image addresses: https to any host, plain http only to a loopback host.
bool isHttpsOrLoopback(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if (host.isEmpty()) {
        return false;
    }
    if (scheme == QStringLiteral("https")) {
        return true;
    }
    if (scheme != QStringLiteral("http")) {
        return false;
    }
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (host == QStringLiteral("::1")) {
        return true;
    }
    // 127.0.0.0/8, written as four decimal parts.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255) {
            return false;
        }
    }
    return parts.first() == QStringLiteral("127");
}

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

QString attemptTitle(const AdminQuizAttemptSummary &attempt)
{
    return studentLabel(attempt.userId) + QStringLiteral("\u2026 \u00B7 attempt ") + QString::number(attempt.attemptNumber);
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
    if (!value || *value < 0 || *value > maxPoints) {
        return std::nullopt;
    }
    return value;
}

QString awardedPointsMessage(qint64 maxPoints)
{
    return QStringLiteral("Enter points between 0 and %1.").arg(maxPoints);
}

std::optional<qint64> parseSubmissionScore(const QString &typed)
{
    const std::optional<qint64> value = wholeNumber(typed);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<QUrl> openableHandedInFile(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isHttpsOrLoopback(url)) {
        return std::nullopt;
    }
    return url;
}

} // namespace vardek::assessments
