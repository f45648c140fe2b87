#pragma once

// The rules of the assignment pane that do not depend on a screen: the upload limit and file
// types, the due-date rule on the service's clock, the history's words and the key of a text
// draft.

#include "features/assignments/domain/assignment_lesson_content.h"
#include "features/assignments/domain/assignment_submission.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vardek::assignments {

// 25 MiB: a file of this size is accepted, one byte more is refused.
inline constexpr qint64 kMaxUploadBytes = 26'214'400;

// "pdf", "doc", "docx", "pptx", "zip", "txt", "png", "jpg", "jpeg".
QStringList allowedFileExtensions();
// The file picker's filter for those extensions.
QString fileNameFilter();
// Whether a picked file is of one of those types: its name's last extension, whatever its case
// ("Report.PDF" is). A picker may let any file through, so the pane checks every pick.
bool isAllowedFileType(const QString &fileName);

// A due time is set, the service's time is after it, and late submissions are not allowed.
bool isPastDueBlocked(const AssignmentLessonContent &content, const QDateTime &serverNow);
// A due time is set and the submission came after it (whatever late submissions allow).
bool isLateSubmission(const AssignmentSubmission &submission, const std::optional<QDateTime> &dueAt);

// "Submitted", "Graded", "Resubmission requested".
QString statusLabel(AssignmentSubmissionStatus status);
// For a graded submission with a grade: the score, or "<score> / <max>" when the assignment has
// a maximum score; none otherwise (a resubmission request shows no grade).
std::optional<QString> gradeLabel(const AssignmentSubmission &submission, const std::optional<qint64> &maxScore);

// The address of a handed-in file when it may be opened: an http or https address with a host;
// none for anything else (a local path, another scheme, text that is no address).
std::optional<QUrl> openableFileUrl(const QString &fileUrl);

// The key of a lesson's text draft of one user: "<userId>::<courseId>::<lessonId>".
QString textDraftKey(const QString &userId, const QString &courseId, const QString &lessonId);

} // namespace vardek::assignments
