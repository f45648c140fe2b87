#pragma once

// The administrators' records of a course's structure, as far as the student course screens'
// edit controls use them. Sections and lessons are shared library content: a course holds links
// to library sections (CourseSection, with its own link id), a section holds links to library
// lessons (SectionLesson). Paths that change a placement use the link id; paths that read the
// lessons of a section use the library section id.

#include "features/course_content/domain/lesson_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

namespace vardek::admin_courses {

struct AdminSection {
    QString id{};
    QString title{};
    std::optional<QString> description{};
    // 1 when absent or null.
    qint64 usageCount = 1;
    std::optional<QString> backgroundColorKey{};
    std::optional<QString> badgeColorKey{};

    // Also requires "version", "originId" (text or null), "isShared", "createdById", "createdAt"
    // and "updatedAt", which it does not keep.
    static AdminSection fromJson(const QJsonObject &json);

    friend bool operator==(const AdminSection &, const AdminSection &) = default;
};

struct AdminLesson {
    QString id{};
    QString title{};
    course_content::LessonType type{};
    qint64 usageCount = 1;
    std::optional<QJsonObject> content{};

    static AdminLesson fromJson(const QJsonObject &json);

    friend bool operator==(const AdminLesson &, const AdminLesson &) = default;
};

// The link of a library section into a course.
struct CourseSection {
    QString id{};
    AdminSection section{};

    // Also requires "courseId", "sectionId" and "position".
    static CourseSection fromJson(const QJsonObject &json);

    friend bool operator==(const CourseSection &, const CourseSection &) = default;
};

// The link of a library lesson into a section.
struct SectionLesson {
    QString id{};
    QString lessonId{};
    AdminLesson lesson{};

    // Also requires "sectionId" and "position".
    static SectionLesson fromJson(const QJsonObject &json);

    friend bool operator==(const SectionLesson &, const SectionLesson &) = default;
};

class ContentEditStrategy {
public:
    enum Value { updateAll, copy };

    constexpr ContentEditStrategy(Value value = updateAll) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "UPDATE_ALL", "COPY".
    QString wireValue() const { return value_ == copy ? QStringLiteral("COPY") : QStringLiteral("UPDATE_ALL"); }

private:
    Value value_{};
};

// What the section dialog answers.
struct SectionFormResult {
    QString title{};
    std::optional<QString> description{};
    std::optional<QString> backgroundColorKey{};
    std::optional<QString> badgeColorKey{};
    ContentEditStrategy strategy{};
};

struct SectionReorderEntry {
    QString courseSectionId{};
    int position = 0;

    friend bool operator==(const SectionReorderEntry &, const SectionReorderEntry &) = default;
};

struct LessonReorderEntry {
    QString sectionLessonId{};
    int position = 0;

    friend bool operator==(const LessonReorderEntry &, const LessonReorderEntry &) = default;
};

// The list after moving the entry at `position` by `delta` (−1 up, +1 down); none when the
// target falls outside the list.
template <typename T>
std::optional<QList<T>> movedList(const QList<T> &list, int position, int delta)
{
    const qsizetype target = qsizetype(position) + delta;
    if (position < 0 || position >= list.size() || target < 0 || target >= list.size()) {
        return std::nullopt;
    }
    QList<T> moved = list;
    moved.move(position, target);
    return moved;
}

// One entry per link of the new order, positions from 0.
QList<SectionReorderEntry> sectionReorderEntries(const QList<CourseSection> &order);
QList<LessonReorderEntry> lessonReorderEntries(const QList<SectionLesson> &order);

// The administrators' course record (only what the student course screens read of it).
struct AdminCourse {
    QString id{};
    QString title{};
    QString status{};

    // "id", "title", "status", "createdAt" and "updatedAt" are required.
    static AdminCourse fromJson(const QJsonObject &json);

    friend bool operator==(const AdminCourse &, const AdminCourse &) = default;
};

} // namespace vardek::admin_courses
