/*
 * Decides what the assignment pane accepts and how it words dates, grades and statuses. The
 * functions work from their arguments alone and keep no state, so the current time has to be
 * passed in. The picker's filter and the file check draw on the same list of extensions.
 */
#include "features/assignments/domain/assignment_rules.h"

namespace vardek::assignments {

QStringList allowedFileExtensions()
{
    // The entries must be lower case, because isAllowedFileType() lowers the name's extension
    // before it compares. The pane's refusal message spells the types out itself and has to be
    // changed along with this list.
    return {QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"),
            QStringLiteral("pptx"), QStringLiteral("zip"), QStringLiteral("txt"),
            QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
}

QString fileNameFilter()
{
    QStringList patterns;
    for (const QString &extension : allowedFileExtensions()) {
        patterns.append(QStringLiteral("*.") + extension);
    }
    return QStringLiteral("Assignment files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

bool isAllowedFileType(const QString &fileName)
{
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "Report.PDF" has its dot at 6 and yields "pdf"; "essay." ends in its dot and is refused, as
    // is a name without one.
    if (dot < 0 || dot == name.size() - 1) {
        return false;
    }
    return allowedFileExtensions().contains(name.mid(dot + 1).toLower());
}

bool isPastDueBlocked(const AssignmentLessonContent &content, const QDateTime &serverNow)
{
    // The comparison is strict: at exactly the due time a submission is still accepted.
    return content.dueAt && !content.allowLateSubmission && serverNow.toUTC() > content.dueAt->toUTC();
}

bool isLateSubmission(const AssignmentSubmission &submission, const std::optional<QDateTime> &dueAt)
{
    return dueAt && submission.submittedAt.toUTC() > dueAt->toUTC();
}

QString statusLabel(AssignmentSubmissionStatus status)
{
    switch (status) {
    case AssignmentSubmissionStatus::submitted: return QStringLiteral("Submitted");
    case AssignmentSubmissionStatus::graded: return QStringLiteral("Graded");
    case AssignmentSubmissionStatus::resubmitRequested: return QStringLiteral("Resubmission requested");
    }
    // Reached only by a value that is no member of the enum.
    return QStringLiteral("Submitted");
}

std::optional<QString> gradeLabel(const AssignmentSubmission &submission, const std::optional<qint64> &maxScore)
{
    const AssignmentGrade *grade = submission.latestGrade();
    if (submission.status != AssignmentSubmissionStatus::graded || !grade) {
        return std::nullopt;
    }
    if (maxScore) {
        // A score of 8 with a maximum of 10 gives "8 / 10"; without a maximum it gives "8".
        return QStringLiteral("%1 / %2").arg(grade->score).arg(*maxScore);
    }
    return QString::number(grade->score);
}

std::optional<QUrl> openableFileUrl(const QString &fileUrl)
{
    // Strict mode makes a malformed address invalid where the tolerant mode would try to repair
    // it.
    const QUrl url(fileUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

QString textDraftKey(const QString &userId, const QString &courseId, const QString &lessonId)
{
    // Stored drafts are found by this exact form, and the sign-out's count matches the
    // "<userId>::" prefix, so changing it would lose sight of drafts already in the file.
    return userId + QStringLiteral("::") + courseId + QStringLiteral("::") + lessonId;
}

} // namespace vardek::assignments
