#pragma once

// The administrators' view of a course: its record (AdminCourse, with CourseStatus), and what the
// course form sends (CourseInput, with its create and update bodies).

#include "core/network/json_write.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace vardek::admin_courses {

// The administrators' course status (the student catalog has its own).
class CourseStatus {
public:
    // In this order.
    enum Value { draft, published, archived };
    static constexpr std::array<Value, 3> values{draft, published, archived};

    constexpr CourseStatus(Value value = draft) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "DRAFT", "PUBLISHED", "ARCHIVED".
    QString wireValue() const;
    // "Draft", "Published", "Archived".
    QString label() const;
    // The member whose wire value equals the text exactly (case matters); draft for any other.
    static CourseStatus fromWireValue(const QString &text);

private:
    Value value_;
};

// The course's instructor as the service nests it; checked when present, not kept.
struct CourseInstructorSummary {
    QString id{};
    QString firstName{};
    QString lastName{};
    QString email{};

    static CourseInstructorSummary fromJson(const QJsonObject &json);
};

struct AdminCourse {
    QString id{};
    QString title{};
    std::optional<QString> description{};
    std::optional<QString> coverImageUrl{};
    std::optional<QString> categoryId{};
    CourseStatus status{};
    std::optional<QString> level{};
    std::optional<QString> language{};
    QDateTime createdAt{};
    QDateTime updatedAt{};
    // The chat-service bot bound to the course and the course's chat-service group.
    std::optional<QString> murvexBotId{};
    std::optional<QString> murvexGroupId{};

    // Also requires "slug" and "instructorId" (text), and checks "instructor" (an instructor
    // object or null/absent), "publishedAt" (a date-time or null/absent) and
    // "murvexConversationId" (text or null/absent), none of which it keeps.
    static AdminCourse fromJson(const QJsonObject &json);

    friend bool operator==(const AdminCourse &, const AdminCourse &) = default;
};

// What the course form makes.
struct CourseInput {
    QString title{};
    std::optional<QString> description{};
    std::optional<QString> categoryId{};
    std::optional<QString> level{};
    std::optional<QString> language{};
    std::optional<QString> murvexBotId{};

    // "title"; "description", "level", "language" and "murvexBotId" only when not empty;
    // "categoryId" only when given.
    json::OrderedJsonObject toCreateJson() const;
    // "title"; "description" (null when empty: clears it); "categoryId" (null clears it); "level"
    // and "language" only when not empty (never cleared); "murvexBotId" (null when empty).
    json::OrderedJsonObject toUpdateJson() const;

    friend bool operator==(const CourseInput &, const CourseInput &) = default;

private:
    json::OrderedJsonObject base() const;
};

} // namespace vardek::admin_courses
