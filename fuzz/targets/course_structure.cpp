// Fuzz entry: the administrators' course structure answers (a course's section links, a
// section's lesson links).

#include "core/network/json_read.h"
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
    return 0;
}
