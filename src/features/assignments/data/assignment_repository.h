#pragma once

// The assignment submissions of one lesson on the provider's service, under
// "/courses/<course>/lessons/<lesson>/assignment/submissions". Failures of the service pass
// unchanged as ApiException; a submission that does not read fails with JsonReadError.

#include "features/assignments/domain/assignment_submission.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace vardek::assignments {

// The picked file could not be sent: it is gone or unreadable, or it grew past the upload limit
// after it was picked. Thrown before anything is sent.
class AssignmentFileProblem : public std::runtime_error {
public:
    enum class Kind { unreadable, tooLarge };
    explicit AssignmentFileProblem(Kind kind)
        : std::runtime_error(kind == Kind::tooLarge ? "file too large" : "file unreadable"), kind_(kind)
    {
    }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class AssignmentRepository {
public:
    virtual ~AssignmentRepository() = default;

    // GET the path: the student's own submissions, in the order sent.
    virtual QCoro::Task<QList<AssignmentSubmission>> listOwnSubmissions(QString courseId, QString lessonId) = 0;
    // POST the path as multipart/form-data: "textResponse" when a text is given, "file" (named by
    // the last segment of its path) when a file is given. The caller passes no text rather than
    // an empty one.
    virtual QCoro::Task<AssignmentSubmission> submit(QString courseId, QString lessonId,
                                                     std::optional<QString> filePath,
                                                     std::optional<QString> textResponse) = 0;
};

} // namespace vardek::assignments
