// Fuzz entry: the administrators' course answers: a course's section links, a section's lesson
// links, revisions, the category tree (arrays), and a course record or a page of them (objects).

#include "core/network/json_read.h"
#include "core/network/pagination.h"
#include "features/administration/categories/domain/category_node.h"
#include "features/administration/courses/domain/admin_course.h"
#include "features/administration/courses/domain/course_structure.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

int fuzzCourseStructure(const uint8_t *data, size_t size)
{
    using namespace vardek;
    using namespace vardek::admin_courses;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (document.isObject()) {
        try {
            (void)AdminCourse::fromJson(document.object());
        } catch (const JsonReadError &) {
        }
        try {
            (void)PaginatedResult<AdminCourse>::fromJson(document.object(), &AdminCourse::fromJson);
        } catch (const JsonReadError &) {
        }
        return 0;
    }
    if (!document.isArray()) {
        return 0;
    }
    try {
        const QList<CourseSection> sections = json::objectList(document.array(), &CourseSection::fromJson);
        (void)sectionReorderEntries(sections);
    } catch (const JsonReadError &) {
    }
    try {
        const QList<SectionLesson> lessons = json::objectList(document.array(), &SectionLesson::fromJson);
        (void)lessonReorderEntries(lessons);
    } catch (const JsonReadError &) {
    }
    try {
        (void)json::objectList(document.array(), &ContentRevision::fromJson);
    } catch (const JsonReadError &) {
    }
    try {
        const auto tree = admin_categories::CategoryNode::treeFromJson(document.array());
        (void)admin_categories::flattenCategoryTree(tree);
    } catch (const JsonReadError &) {
    }
    return 0;
}
