// Fuzz entry: a course outline answer, read strictly and then walked by every outline rule.

#include "core/network/json_read.h"
#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/outline_page_rules.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

// Reads the input as a course outline and, if it is accepted, runs the outline's totals, search
// and navigation over it. Input that is not a JSON object returns early, and a read error ends the
// walk quietly.
int fuzzCourseOutline(const uint8_t *data, size_t size)
{
    using namespace vardek;
    using namespace vardek::course_content;
    // fromRawData wraps the caller's buffer without copying it, which works because the buffer
    // outlives the parse.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject()) {
        return 0;
    }
    try {
        const CourseOutline outline = CourseOutline::fromJson(document.object());
        const QList<OutlineModule> modules = outline.displayModules();
        (void)outlineTotals(outline);
        (void)continueTarget(outline);
        (void)outlineSearchHits(outline, QStringLiteral("a"));
        // The ids come from the outline itself, so these lookups exercise lessons it holds,
        // including the first and the last.
        for (const OutlineLesson &lesson : outline.allLessons()) {
            (void)outline.nextLesson(lesson.id);
            (void)outline.previousLesson(lesson.id);
            (void)outline.scopedToModule(lesson.id);
        }
        for (const OutlineModule &module : modules) {
            (void)outline.moduleById(module.id);
            (void)module.progressPercent();
        }
    } catch (const JsonReadError &) {
    }
    return 0;
}
