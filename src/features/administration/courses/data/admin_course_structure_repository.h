#pragma once

// The course-structure endpoints that the student course screens' edit controls use: a course's
// section links, a section's lesson links, attaching, detaching, reordering and updating them,
// a module card's title and colour, the library of shared sections and lessons, and one
// administrators' course record. Ids travel as single, percent-encoded path segments. Failures
// reach the caller as ApiException; an answer of the wrong shape fails with JsonReadError.

#include "core/network/pagination.h"
#include "features/administration/courses/domain/course_structure.h"

#include <QList>
#include <QString>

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
    // POST "/sections/{sectionId}/lessons" with {"lessonId"}.
    virtual QCoro::Task<> attachExistingLesson(QString sectionId, QString lessonId) = 0;
    // DELETE "/sections/{sectionId}/lessons/{linkId}".
    virtual QCoro::Task<> detachLesson(QString sectionId, QString linkId) = 0;
    // PATCH "/sections/{sectionId}/lessons/reorder" with {"positions": [{"sectionLessonId",
    // "position"}, …]} in the given order.
    virtual QCoro::Task<> reorderLessons(QString sectionId, QList<LessonReorderEntry> entries) = 0;
    // PATCH "/modules/{moduleId}" with "title" and "backgroundColorKey".
    virtual QCoro::Task<> updateModuleCard(QString moduleId, QString title, QString backgroundColorKey) = 0;
    // GET "/sections" and GET "/lessons": the library, "page", "limit" 20 and "search" (only when
    // not empty).
    virtual QCoro::Task<PaginatedResult<AdminSection>> searchSections(int page, QString search) = 0;
    virtual QCoro::Task<PaginatedResult<AdminLesson>> searchLessons(int page, QString search) = 0;
    // GET "/courses/{courseId}" read as the administrators' course record.
    virtual QCoro::Task<AdminCourse> getCourse(QString courseId) = 0;
};

} // namespace vardek::admin_courses
