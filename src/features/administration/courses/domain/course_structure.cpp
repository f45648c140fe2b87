#include "features/administration/courses/domain/course_structure.h"

#include "core/network/json_read.h"

namespace vardek::admin_courses {

namespace {

// Keys the service sends with every library record, checked and not kept.
void checkLibraryKeys(const QJsonObject &json)
{
    (void)json::requireInt64(json, u"version");
    const QJsonValue origin = json.value(u"originId");
    if (!origin.isNull()) {
        (void)json::requireString(json, u"originId");
    }
    (void)json::requireBool(json, u"isShared");
    (void)json::requireString(json, u"createdById");
    (void)json::requireDateTime(json, u"createdAt");
    (void)json::requireDateTime(json, u"updatedAt");
}

qint64 usageCountOf(const QJsonObject &json)
{
    return json::optionalInt64(json, u"usageCount").value_or(1);
}

} // namespace

AdminSection AdminSection::fromJson(const QJsonObject &json)
{
    AdminSection section{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .description = json::optionalString(json, u"description"),
        .usageCount = usageCountOf(json),
        .backgroundColorKey = json::optionalString(json, u"backgroundColorKey"),
        .badgeColorKey = json::optionalString(json, u"badgeColorKey"),
    };
    checkLibraryKeys(json);
    return section;
}

AdminLesson AdminLesson::fromJson(const QJsonObject &json)
{
    AdminLesson lesson{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .type = course_content::LessonType::fromWireValue(json::requireString(json, u"type")),
        .usageCount = usageCountOf(json),
        .content = json::optionalObject(json, u"content"),
    };
    checkLibraryKeys(json);
    return lesson;
}

CourseSection CourseSection::fromJson(const QJsonObject &json)
{
    CourseSection link{
        .id = json::requireString(json, u"id"),
        .section = json::readObject(json, u"section", &AdminSection::fromJson),
    };
    (void)json::requireString(json, u"courseId");
    (void)json::requireString(json, u"sectionId");
    (void)json::requireInt64(json, u"position");
    return link;
}

SectionLesson SectionLesson::fromJson(const QJsonObject &json)
{
    SectionLesson link{
        .id = json::requireString(json, u"id"),
        .lessonId = json::requireString(json, u"lessonId"),
        .lesson = json::readObject(json, u"lesson", &AdminLesson::fromJson),
    };
    (void)json::requireString(json, u"sectionId");
    (void)json::requireInt64(json, u"position");
    return link;
}

QList<SectionReorderEntry> sectionReorderEntries(const QList<CourseSection> &order)
{
    QList<SectionReorderEntry> entries;
    for (int i = 0; i < order.size(); ++i) {
        entries.append({order.at(i).id, i});
    }
    return entries;
}

QList<LessonReorderEntry> lessonReorderEntries(const QList<SectionLesson> &order)
{
    QList<LessonReorderEntry> entries;
    for (int i = 0; i < order.size(); ++i) {
        entries.append({order.at(i).id, i});
    }
    return entries;
}

AdminCourse AdminCourse::fromJson(const QJsonObject &json)
{
    AdminCourse course{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .status = json::requireString(json, u"status"),
    };
    (void)json::requireDateTime(json, u"createdAt");
    (void)json::requireDateTime(json, u"updatedAt");
    return course;
}

} // namespace vardek::admin_courses
