#pragma once

// The one gateway to the course-structure endpoints: a course's section links, a section's lesson
// links (attaching, creating, updating, detaching and reordering them), the shared library of
// sections and lessons, lesson document uploads, the lesson document's address and headers for
// previews, revisions, and a module card's title and colour. It keeps nothing, shows nothing and
// catches nothing. Ids travel as single, percent-encoded path segments. Failures reach the caller
// as ApiException; an answer of the wrong shape fails with JsonReadError.

#include "core/pdf/pdf_byte_range.h"
#include "core/network/pagination.h"
#include "features/administration/courses/domain/course_structure.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::admin_courses {

class AdminCourseStructureRepository {
public:
    virtual ~AdminCourseStructureRepository() = default;

    // GET "/courses/{courseId}/sections".
    virtual QCoro::Task<QList<CourseSection>> listCourseSections(QString courseId) = 0;
    // GET "/sections/{sectionId}/lessons" (the library section id).
    virtual QCoro::Task<QList<SectionLesson>> listSectionLessons(QString sectionId) = 0;
    // POST "/courses/{courseId}/sections" with "title", "description" (only when not empty),
    // "backgroundColorKey" and "badgeColorKey" (only when given).
    virtual QCoro::Task<> createSection(QString courseId, QString title, std::optional<QString> description,
                                        std::optional<QString> backgroundColorKey,
                                        std::optional<QString> badgeColorKey) = 0;
    // POST "/courses/{courseId}/sections" with {"sectionId"}.
    virtual QCoro::Task<> attachExistingSection(QString courseId, QString sectionId) = 0;
    // PATCH "/courses/{courseId}/sections/{linkId}" with "title" (only when not empty),
    // "description" (when given), "backgroundColorKey" and "badgeColorKey" (always, null clears)
    // and "strategy".
    virtual QCoro::Task<> updateCourseSection(QString courseId, QString linkId, QString title,
                                              std::optional<QString> description,
                                              std::optional<QString> backgroundColorKey,
                                              std::optional<QString> badgeColorKey, ContentEditStrategy strategy) = 0;
    // DELETE "/courses/{courseId}/sections/{linkId}".
    virtual QCoro::Task<> detachSection(QString courseId, QString linkId) = 0;
    // PATCH "/courses/{courseId}/sections/reorder" with {"positions": [{"courseSectionId",
    // "position"}, …]} in the given order.
    virtual QCoro::Task<> reorderSections(QString courseId, QList<SectionReorderEntry> entries) = 0;
    // POST "/sections/{sectionId}/lessons" with {"lesson": draft.toCreateJson()}.
    virtual QCoro::Task<> createLesson(QString sectionId, LessonDraft draft) = 0;
    // POST "/sections/{sectionId}/lessons" with {"lessonId"}.
    virtual QCoro::Task<> attachExistingLesson(QString sectionId, QString lessonId) = 0;
    // PATCH "/sections/{sectionId}/lessons/{linkId}" with {"content": draft.toContentJson(),
    // "strategy"}.
    virtual QCoro::Task<> updateSectionLesson(QString sectionId, QString linkId, LessonDraft draft,
                                              ContentEditStrategy strategy) = 0;
    // DELETE "/sections/{sectionId}/lessons/{linkId}".
    virtual QCoro::Task<> detachLesson(QString sectionId, QString linkId) = 0;
    // PATCH "/sections/{sectionId}/lessons/reorder" with {"positions": [{"sectionLessonId",
    // "position"}, …]} in the given order.
    virtual QCoro::Task<> reorderLessons(QString sectionId, QList<LessonReorderEntry> entries) = 0;
    // PATCH "/modules/{moduleId}" with "title" and "backgroundColorKey".
    virtual QCoro::Task<> updateModuleCard(QString moduleId, QString title, QString backgroundColorKey) = 0;
    // GET "/courses/{courseId}/modules": the course's card rows, each object copied as it came
    // ("id" the course link, "module" the library card); an element that is not an object fails
    // the whole read.
    virtual QCoro::Task<QList<QJsonObject>> listModuleCards(QString courseId) = 0;
    // POST "/courses/{courseId}/modules" with {"module": {"title"}}.
    virtual QCoro::Task<> addModuleCard(QString courseId, QString title) = 0;
    // DELETE "/courses/{courseId}/modules/{linkId}" (the row's own id, not the card's).
    virtual QCoro::Task<> removeModuleCard(QString courseId, QString linkId) = 0;
    // GET "/modules/{moduleId}/usages": the "courseTitle" of every course that links the card.
    virtual QCoro::Task<QStringList> moduleCardUsages(QString moduleId) = 0;
    // DELETE "/modules/{moduleId}": the card leaves the library.
    virtual QCoro::Task<> deleteModuleCard(QString moduleId) = 0;

    // GET "/sections": the library, "page", "limit" 20 and "search" (only when not empty).
    virtual QCoro::Task<PaginatedResult<AdminSection>> searchSections(int page, QString search = {}) = 0;
    // GET "/lessons": as above, and "type" (the wire value) only when given.
    virtual QCoro::Task<PaginatedResult<AdminLesson>> searchLessons(int page, QString search = {},
                                                                   std::optional<LessonType> type = {}) = 0;
    // GET "/lessons/{lessonId}": the library lesson with its content.
    virtual QCoro::Task<AdminLesson> getLesson(QString lessonId) = 0;
    // Multipart POST "/lessons/content-uploads": one part "file" named by the last segment of the
    // path; answers the stored "objectKey".
    virtual QCoro::Task<QString> uploadLessonDocument(QString filePath) = 0;
    // The service's API base followed by "/lessons/{lessonId}/document" (no request).
    virtual QUrl documentUrl(const QString &lessonId) const = 0;
    // {"Authorization": "Bearer <token>"} with a fresh token; empty when no token is available.
    virtual QCoro::Task<QMap<QString, QString>> documentAuthHeaders() = 0;
    // The headers to read the document with after the service refused `refused` (401): a token
    // refreshed once for everyone who waits (the API client's one refresh), or the token that a
    // refresh meanwhile stored; empty when none is left.
    virtual QCoro::Task<QMap<QString, QString>> documentAuthHeadersAfterRefusal(QMap<QString, QString> refused) = 0;

    // GET "/sections/{sectionId}/revisions" and POST ".../revisions/{revisionId}/restore".
    virtual QCoro::Task<QList<ContentRevision>> listSectionRevisions(QString sectionId) = 0;
    virtual QCoro::Task<AdminSection> restoreSectionRevision(QString sectionId, QString revisionId) = 0;
    // GET "/lessons/{lessonId}/revisions" and POST ".../revisions/{revisionId}/restore".
    virtual QCoro::Task<QList<ContentRevision>> listLessonRevisions(QString lessonId) = 0;
    virtual QCoro::Task<AdminLesson> restoreLessonRevision(QString lessonId, QString revisionId) = 0;
};

// The ranged reader's headers of a lesson's document preview: documentAuthHeaders() when it opens
// (also again on a Retry), documentAuthHeadersAfterRefusal() of the refused headers after a 401.
PdfAuthorizedRangeSession::HeadersProvider
previewDocumentHeadersProvider(std::shared_ptr<AdminCourseStructureRepository> repository);

} // namespace vardek::admin_courses
