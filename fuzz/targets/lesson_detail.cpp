// Fuzz entry: a lesson answer (typed content and progress) and a course progress answer.

#include "core/network/json_read.h"
#include "features/course_content/domain/lesson_detail.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

// One object goes to all three readers, each in its own try block, so a refusal by one does not
// keep the others from running. Exceptions other than JsonReadError end the run.
int fuzzLessonDetail(const uint8_t *data, size_t size)
{
    using namespace vardek;
    using namespace vardek::course_content;
    // fromRawData copies nothing; the bytes only have to outlive this parse.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Also true when parsing failed, since the document is then null.
    if (!document.isObject()) {
        return 0;
    }
    try {
        (void)LessonDetail::fromJson(document.object());
    } catch (const JsonReadError &) {
    }
    try {
        (void)CourseProgressSummary::fromJson(document.object());
    } catch (const JsonReadError &) {
    }
    try {
        (void)LessonProgressDetail::fromJson(document.object());
    } catch (const JsonReadError &) {
    }
    return 0;
}
