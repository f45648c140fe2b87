#pragma once

// The administrators' records of a course's structure. Sections and lessons are shared library
// content: a course holds links to library sections (CourseSection, with its own link id), a
// section holds links to library lessons (SectionLesson). Paths that change or remove a placement
// use the link id; paths that read the lessons of a section, revisions or a lesson use the
// library id. The records are read strictly; a record that fails ends the whole read.

#include "core/network/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <optional>

namespace vardek::admin_courses {

// The administrators' lesson kinds (the student side has its own enumeration with the same wire
// values).
class LessonType {
public:
    // In this order.
    enum Value { video, pdf, powerPoint, quiz, assignment, text };
    static constexpr std::array<Value, 6> values{video, pdf, powerPoint, quiz, assignment, text};

    constexpr LessonType(Value value = text) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "VIDEO", "PDF", "POWERPOINT", "QUIZ", "ASSIGNMENT", "TEXT".
    QString wireValue() const;
    // "video", "pdf", "powerPoint", "quiz", "assignment", "text": the key of the content in a
    // lesson body.
    QString payloadKey() const;
    // "Video", "PDF", "PowerPoint", "Quiz", "Assignment", "Text".
    QString label() const;
    // The member whose wire value equals the text exactly (case matters, no trimming); text for
    // anything else.
    static LessonType fromWireValue(const QString &text);

private:
    Value value_;
};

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

    // Shared when linked into more than one course.
    bool isShared() const { return usageCount > 1; }

    friend bool operator==(const AdminSection &, const AdminSection &) = default;
};

struct AdminLesson {
    QString id{};
    QString title{};
    LessonType type{};
    qint64 usageCount = 1;
    std::optional<QJsonObject> content{};

    static AdminLesson fromJson(const QJsonObject &json);

    // Shared when linked into more than one section.
    bool isShared() const { return usageCount > 1; }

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

// One earlier version of a section or lesson.
struct ContentRevision {
    QString id{};
    int version = 0;
    QString title{};
    QDateTime snapshotAt{};

    // Also requires "description" (text or null), which it does not keep.
    static ContentRevision fromJson(const QJsonObject &json);

    friend bool operator==(const ContentRevision &, const ContentRevision &) = default;
};

// The body of a lesson that the lesson editor creates or saves.
struct LessonDraft {
    LessonType type{};
    QString title{};
    QJsonObject payload{};
    // When set, sent in place of `payload` with its members in the order given (the lesson
    // editor's content objects, whose key order the service documents).
    std::optional<json::OrderedJsonObject> orderedPayload{};

    // {"title", "type", <payload key>: payload}, in this order: sent when a lesson is created.
    json::OrderedJsonObject toCreateJson() const;
    // {"title", <payload key>: payload}: sent when a lesson link is saved.
    json::OrderedJsonObject toContentJson() const;
};

} // namespace vardek::admin_courses
