/*
 * Declares the ApiClient-backed implementation of the course-structure interface. Its only state
 * is the shared client, so calls do not depend on each other and need no set order. The coroutines
 * take their arguments by value because the arguments must live as long as the suspended call, and
 * a reference could dangle by then.
 */
#pragma once

#include "features/administration/courses/data/admin_course_structure_repository.h"

#include <memory>

namespace vardek {
// A forward declaration is enough for a shared_ptr member and keeps the network headers out of the
// files that include this one.
class ApiClient;
}

namespace vardek::admin_courses {

// Final, so other behaviour comes from another implementation of the interface, not from deriving
// from this class.
class AdminCourseStructureRepositoryImpl final : public AdminCourseStructureRepository {
public:
    // The client must not be null: the methods use it without a check.
    explicit AdminCourseStructureRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<CourseSection>> listCourseSections(QString courseId) override;
    QCoro::Task<QList<SectionLesson>> listSectionLessons(QString sectionId) override;
    QCoro::Task<> createSection(QString courseId, QString title, std::optional<QString> description,
                                std::optional<QString> backgroundColorKey,
                                std::optional<QString> badgeColorKey) override;
    QCoro::Task<> attachExistingSection(QString courseId, QString sectionId) override;
    QCoro::Task<> updateCourseSection(QString courseId, QString linkId, QString title,
                                      std::optional<QString> description, std::optional<QString> backgroundColorKey,
                                      std::optional<QString> badgeColorKey, ContentEditStrategy strategy) override;
    QCoro::Task<> detachSection(QString courseId, QString linkId) override;
    QCoro::Task<> reorderSections(QString courseId, QList<SectionReorderEntry> entries) override;
    QCoro::Task<> createLesson(QString sectionId, LessonDraft draft) override;
    QCoro::Task<> attachExistingLesson(QString sectionId, QString lessonId) override;
    QCoro::Task<> updateSectionLesson(QString sectionId, QString linkId, LessonDraft draft,
                                      ContentEditStrategy strategy) override;
    QCoro::Task<> detachLesson(QString sectionId, QString linkId) override;
    QCoro::Task<> reorderLessons(QString sectionId, QList<LessonReorderEntry> entries) override;
    QCoro::Task<> updateModuleCard(QString moduleId, QString title, QString backgroundColorKey) override;
    // The defaults for the search text and the lesson type are declared on the interface only, so
    // a call through this class has to pass them in full.
    QCoro::Task<PaginatedResult<AdminSection>> searchSections(int page, QString search) override;
    QCoro::Task<PaginatedResult<AdminLesson>> searchLessons(int page, QString search,
                                                           std::optional<LessonType> type) override;
    QCoro::Task<AdminLesson> getLesson(QString lessonId) override;
    QCoro::Task<QString> uploadLessonDocument(QString filePath) override;
    // Not a coroutine: it reads the client directly and returns at once, which is why a reference
    // parameter is enough here.
    QUrl documentUrl(const QString &lessonId) const override;
    QCoro::Task<QMap<QString, QString>> documentAuthHeaders() override;
    QCoro::Task<QMap<QString, QString>> documentAuthHeadersAfterRefusal(QMap<QString, QString> refused) override;
    QCoro::Task<QList<ContentRevision>> listSectionRevisions(QString sectionId) override;
    QCoro::Task<AdminSection> restoreSectionRevision(QString sectionId, QString revisionId) override;
    QCoro::Task<QList<ContentRevision>> listLessonRevisions(QString lessonId) override;
    QCoro::Task<AdminLesson> restoreLessonRevision(QString lessonId, QString revisionId) override;
    QCoro::Task<QList<QJsonObject>> listModuleCards(QString courseId) override;
    QCoro::Task<> addModuleCard(QString courseId, QString title) override;
    QCoro::Task<> removeModuleCard(QString courseId, QString linkId) override;
    QCoro::Task<QStringList> moduleCardUsages(QString moduleId) override;
    QCoro::Task<> deleteModuleCard(QString moduleId) override;

private:
    // Shared with the running calls, each of which holds its own copy while it waits; destroying
    // the repository therefore does not pull the client away from them.
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_courses
