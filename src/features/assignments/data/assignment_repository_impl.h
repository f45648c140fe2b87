#pragma once

#include "core/network/multipart_form.h"
#include "features/assignments/data/assignment_repository.h"

#include <memory>
#include <optional>

namespace vardek {
class ApiClient;
}

namespace vardek::assignments {

// The form of a submission: "textResponse" when a text is given, then "file" streamed from the
// path (named by its last segment, no content type of its own). A file that is missing,
// unreadable or larger than the upload limit is refused (AssignmentFileProblem) before anything is
// sent; the file's bytes are not read here.
MultipartForm assignmentSubmissionForm(const std::optional<QString> &filePath, const std::optional<QString> &textResponse);

// Over ApiClient; ids go into the path percent-encoded, each as one segment. The form is built
// by a callback, so the client can build it again for its one re-send after a token refresh; the
// file streams from disk as the request is sent, every time.
class AssignmentRepositoryImpl final : public AssignmentRepository {
public:
    explicit AssignmentRepositoryImpl(std::shared_ptr<ApiClient> api);

    static QString submissionsPath(const QString &courseId, const QString &lessonId);

    QCoro::Task<QList<AssignmentSubmission>> listOwnSubmissions(QString courseId, QString lessonId) override;
    QCoro::Task<AssignmentSubmission> submit(QString courseId, QString lessonId, std::optional<QString> filePath,
                                             std::optional<QString> textResponse) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::assignments
