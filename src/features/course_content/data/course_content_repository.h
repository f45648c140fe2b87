#pragma once

// The course content reads and reports of the provider's service. Ids travel as single,
// percent-encoded path segments. Failures reach the caller as ApiException; an answer of the
// wrong shape fails with JsonReadError.

#include "core/pdf/pdf_byte_range.h"
#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/lesson_detail.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek::course_content {

using DocumentHeaders = QMap<QString, QString>;

class CourseContentRepository {
public:
    virtual ~CourseContentRepository() = default;

    // GET "/courses/{courseId}/outline".
    virtual QCoro::Task<CourseOutline> getOutline(QString courseId) = 0;
    // GET "/courses/{courseId}/progress".
    virtual QCoro::Task<CourseProgressSummary> getCourseProgress(QString courseId) = 0;
    // GET "/courses/{courseId}/lessons/{lessonId}".
    virtual QCoro::Task<LessonDetail> getLesson(QString courseId, QString lessonId) = 0;
    // POST "/courses/{courseId}/lessons/{lessonId}/view" with {"viewId"}; the answer is ignored.
    virtual QCoro::Task<> recordLessonView(QString courseId, QString lessonId, QString viewId) = 0;
    // PUT "/courses/{courseId}/lessons/{lessonId}/progress" with the update.
    virtual QCoro::Task<LessonProgressDetail> recordProgress(QString courseId, QString lessonId,
                                                             LessonProgressUpdate update) = 0;
    // The lesson document's absolute address on the client's base: ".../api/v1/courses/{courseId}
    // /lessons/{lessonId}/document".
    virtual QUrl documentUrl(const QString &courseId, const QString &lessonId) const = 0;
    // {"Authorization": "Bearer …"} with a fresh token, or {} when no token is available. Asks
    // anew on every call.
    virtual QCoro::Task<DocumentHeaders> documentAuthHeaders() = 0;
    // The headers to read the document with after the server refused `refused` (401): a token
    // refreshed once for everyone who waits (the API client's one refresh), or the token that a
    // refresh meanwhile stored. By default the headers as documentAuthHeaders gives them.
    virtual QCoro::Task<DocumentHeaders> documentAuthHeadersAfterRefusal(DocumentHeaders refused);
};

// The ranged reader's headers of a lesson's document: documentAuthHeaders() when it opens (also
// again on a Retry), documentAuthHeadersAfterRefusal() of the refused headers after a 401.
PdfAuthorizedRangeSession::HeadersProvider documentHeadersProvider(std::shared_ptr<CourseContentRepository> repository);

} // namespace vardek::course_content
