/*
 * Converts lesson kinds and progress states to and from their service spellings. Reading goes
 * through writing, so each spelling stands in one switch only.
 */
#include "features/course_content/domain/lesson_type.h"

namespace vardek::course_content {

QString LessonType::wireValue() const
{
    switch (value_) {
    case video:
        return QStringLiteral("VIDEO");
    case pdf:
        return QStringLiteral("PDF");
    case powerPoint:
        return QStringLiteral("POWERPOINT");
    case quiz:
        return QStringLiteral("QUIZ");
    case assignment:
        return QStringLiteral("ASSIGNMENT");
    case text:
        break;
    }
    return QStringLiteral("TEXT");
}

LessonType LessonType::fromWireValue(const QString &text)
{
    // A member missing from `values` would be written properly but read back as text. "pdf"
    // matches nothing, because the spelling is "PDF", and so ends as text too.
    for (Value value : values) {
        if (LessonType(value).wireValue() == text) {
            return value;
        }
    }
    return LessonType::text;
}

QString LessonProgressStatus::wireValue() const
{
    switch (value_) {
    case inProgress:
        return QStringLiteral("IN_PROGRESS");
    case completed:
        return QStringLiteral("COMPLETED");
    case notStarted:
        break;
    }
    return QStringLiteral("NOT_STARTED");
}

LessonProgressStatus LessonProgressStatus::fromWireValue(const QString &text)
{
    // An unknown or empty state counts as not started, so a lesson never appears begun or
    // completed because of an unreadable answer.
    for (Value value : values) {
        if (LessonProgressStatus(value).wireValue() == text) {
            return value;
        }
    }
    return notStarted;
}

} // namespace vardek::course_content
