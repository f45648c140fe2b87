#pragma once

#include "features/assignments/data/assignment_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::assignments {

// Over ApiClient; ids go into the path percent-encoded, each as one segment. The form is built
// by a callback, so the client can build it again for its one re-send after a token refresh; the
// file is read when the form is built and refused (AssignmentFileProblem) when it is missing,
// unreadable or larger than the upload limit.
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
