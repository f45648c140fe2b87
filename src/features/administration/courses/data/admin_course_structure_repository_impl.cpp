#include "features/administration/courses/data/admin_course_structure_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

#include <QJsonArray>
#include <QUrl>

namespace vardek::admin_courses {

namespace {

constexpr int libraryPageSize = 20;

QString segment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString courseSectionsPath(const QString &courseId)
{
    return QStringLiteral("/courses/") + segment(courseId) + QStringLiteral("/sections");
}

QString sectionLessonsPath(const QString &sectionId)
{
    return QStringLiteral("/sections/") + segment(sectionId) + QStringLiteral("/lessons");
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QVariantMap libraryQuery(int page, const QString &search)
{
    QVariantMap query{{QStringLiteral("page"), page}, {QStringLiteral("limit"), libraryPageSize}};
    if (!search.isEmpty()) {
        query.insert(QStringLiteral("search"), search);
    }
    return query;
}

} // namespace

AdminCourseStructureRepositoryImpl::AdminCourseStructureRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api))
{
}

QCoro::Task<QList<CourseSection>> AdminCourseStructureRepositoryImpl::listCourseSections(QString courseId)
{
    const QJsonValue data = co_await api_->get(courseSectionsPath(courseId));
    co_return json::objectList(data, &CourseSection::fromJson);
}

QCoro::Task<QList<SectionLesson>> AdminCourseStructureRepositoryImpl::listSectionLessons(QString sectionId)
{
    const QJsonValue data = co_await api_->get(sectionLessonsPath(sectionId));
    co_return json::objectList(data, &SectionLesson::fromJson);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::createSection(QString courseId, QString title,
                                                                std::optional<QString> description,
                                                                std::optional<QString> backgroundColorKey,
                                                                std::optional<QString> badgeColorKey)
{
    QJsonObject body{{QStringLiteral("title"), title}};
    if (description && !description->isEmpty()) {
        body.insert(QStringLiteral("description"), *description);
    }
    if (backgroundColorKey) {
        body.insert(QStringLiteral("backgroundColorKey"), *backgroundColorKey);
    }
    if (badgeColorKey) {
        body.insert(QStringLiteral("badgeColorKey"), *badgeColorKey);
    }
    co_await api_->post(courseSectionsPath(courseId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::attachExistingSection(QString courseId, QString sectionId)
{
    const QJsonObject body{{QStringLiteral("sectionId"), sectionId}};
    co_await api_->post(courseSectionsPath(courseId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::updateCourseSection(QString courseId, QString linkId, QString title,
                                                                      std::optional<QString> description,
                                                                      std::optional<QString> backgroundColorKey,
                                                                      std::optional<QString> badgeColorKey,
                                                                      ContentEditStrategy strategy)
{
    QJsonObject body;
    if (!title.isEmpty()) {
        body.insert(QStringLiteral("title"), title);
    }
    if (description) {
        body.insert(QStringLiteral("description"), *description);
    }
    body.insert(QStringLiteral("backgroundColorKey"), textOrNull(backgroundColorKey));
    body.insert(QStringLiteral("badgeColorKey"), textOrNull(badgeColorKey));
    body.insert(QStringLiteral("strategy"), strategy.wireValue());
    co_await api_->patch(courseSectionsPath(courseId) + QLatin1Char('/') + segment(linkId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::detachSection(QString courseId, QString linkId)
{
    co_await api_->del(courseSectionsPath(courseId) + QLatin1Char('/') + segment(linkId));
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::reorderSections(QString courseId, QList<SectionReorderEntry> entries)
{
    QJsonArray positions;
    for (const SectionReorderEntry &entry : entries) {
        positions.append(QJsonObject{{QStringLiteral("courseSectionId"), entry.courseSectionId},
                                     {QStringLiteral("position"), entry.position}});
    }
    const QJsonObject body{{QStringLiteral("positions"), positions}};
    co_await api_->patch(courseSectionsPath(courseId) + QStringLiteral("/reorder"), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::attachExistingLesson(QString sectionId, QString lessonId)
{
    const QJsonObject body{{QStringLiteral("lessonId"), lessonId}};
    co_await api_->post(sectionLessonsPath(sectionId), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::detachLesson(QString sectionId, QString linkId)
{
    co_await api_->del(sectionLessonsPath(sectionId) + QLatin1Char('/') + segment(linkId));
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::reorderLessons(QString sectionId, QList<LessonReorderEntry> entries)
{
    QJsonArray positions;
    for (const LessonReorderEntry &entry : entries) {
        positions.append(QJsonObject{{QStringLiteral("sectionLessonId"), entry.sectionLessonId},
                                     {QStringLiteral("position"), entry.position}});
    }
    const QJsonObject body{{QStringLiteral("positions"), positions}};
    co_await api_->patch(sectionLessonsPath(sectionId) + QStringLiteral("/reorder"), body);
}

QCoro::Task<> AdminCourseStructureRepositoryImpl::updateModuleCard(QString moduleId, QString title,
                                                                   QString backgroundColorKey)
{
    const QJsonObject body{{QStringLiteral("title"), title}, {QStringLiteral("backgroundColorKey"), backgroundColorKey}};
    co_await api_->patch(QStringLiteral("/modules/") + segment(moduleId), body);
}

QCoro::Task<PaginatedResult<AdminSection>> AdminCourseStructureRepositoryImpl::searchSections(int page, QString search)
{
    const QJsonValue data = co_await api_->get(QStringLiteral("/sections"), libraryQuery(page, search));
    co_return PaginatedResult<AdminSection>::fromJson(json::expectObject(data), &AdminSection::fromJson);
}

QCoro::Task<PaginatedResult<AdminLesson>> AdminCourseStructureRepositoryImpl::searchLessons(int page, QString search)
{
    const QJsonValue data = co_await api_->get(QStringLiteral("/lessons"), libraryQuery(page, search));
    co_return PaginatedResult<AdminLesson>::fromJson(json::expectObject(data), &AdminLesson::fromJson);
}

QCoro::Task<AdminCourse> AdminCourseStructureRepositoryImpl::getCourse(QString courseId)
{
    const QJsonValue data = co_await api_->get(QStringLiteral("/courses/") + segment(courseId));
    co_return AdminCourse::fromJson(json::expectObject(data));
}

} // namespace vardek::admin_courses
