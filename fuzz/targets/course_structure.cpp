// Fuzz entry: the administrators' course answers: a course's section links, a section's lesson
// links, revisions, the category tree (arrays), and a course record or a page of them, a library
// section or lesson or a page of them, and an e-mail template (objects).

#include "core/network/json_read.h"
#include "core/network/pagination.h"
#include "features/administration/categories/domain/category_node.h"
#include "features/administration/courses/domain/admin_course.h"
#include "features/administration/courses/domain/course_email_template.h"
#include "features/administration/courses/domain/course_structure.h"
#include "targets/fuzz_input.h"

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
        const QJsonObject object = document.object();
        try {
            (void)AdminCourse::fromJson(object);
        } catch (const JsonReadError &) {
        }
        try {
            (void)PaginatedResult<AdminCourse>::fromJson(object, &AdminCourse::fromJson);
        } catch (const JsonReadError &) {
        }
        try {
            (void)AdminSection::fromJson(object);
        } catch (const JsonReadError &) {
        }
        try {
            (void)PaginatedResult<AdminSection>::fromJson(object, &AdminSection::fromJson);
        } catch (const JsonReadError &) {
        }
        try {
            (void)AdminLesson::fromJson(object);
        } catch (const JsonReadError &) {
        }
        try {
            (void)PaginatedResult<AdminLesson>::fromJson(object, &AdminLesson::fromJson);
        } catch (const JsonReadError &) {
        }
        try {
            (void)CourseEmailTemplate::fromJson(object);
        } catch (const JsonReadError &) {
        }
        // A kind read from its wire value writes the same value back, or is the default kind.
        const CourseEmailKind kind = CourseEmailKind::fromWireValue(object.value(u"kind").toString());
        VARDEK_FUZZ_CHECK(kind.wireValue() == object.value(u"kind").toString() || kind == CourseEmailKind::enrollment);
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
