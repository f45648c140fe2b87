/*
 * Declares the repository that answers course content calls through a shared ApiClient. It keeps
 * no state besides that client, so nothing is cached between calls and the methods need no set
 * order.
 */
#pragma once

#include "features/course_content/data/course_content_repository.h"

#include <memory>

namespace vardek {
// A forward declaration is enough for the shared_ptr member; code that calls the client must
// include its full header.
class ApiClient;
}

namespace vardek::course_content {

class CourseContentRepositoryImpl final : public CourseContentRepository {
public:
    explicit CourseContentRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<CourseOutline> getOutline(QString courseId) override;
    QCoro::Task<CourseProgressSummary> getCourseProgress(QString courseId) override;
    QCoro::Task<LessonDetail> getLesson(QString courseId, QString lessonId) override;
    QCoro::Task<> recordLessonView(QString courseId, QString lessonId, QString viewId) override;
    QCoro::Task<LessonProgressDetail> recordProgress(QString courseId, QString lessonId,
                                                     LessonProgressUpdate update) override;
    QUrl documentUrl(const QString &courseId, const QString &lessonId) const override;
    QCoro::Task<DocumentHeaders> documentAuthHeaders() override;
    QCoro::Task<DocumentHeaders> documentAuthHeadersAfterRefusal(DocumentHeaders refused) override;

    // "/courses/{courseId}/lessons/{lessonId}" with both ids encoded as one segment each.
    static QString lessonPath(const QString &courseId, const QString &lessonId);

private:
    // Shared with the client's other holders. It is used without a null check, so the constructor
    // must be given a real client.
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::course_content
