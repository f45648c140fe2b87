#pragma once

// The catalog's course record, shared with the course outline, the module pages and the course
// chat, and the category tree.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vardek::catalog {

// The catalog's own status (the administrators' course status has the same wire values).
class CourseStatus {
public:
    // In this order.
    enum Value { draft, published, archived };
    static constexpr std::array<Value, 3> values{draft, published, archived};

    constexpr CourseStatus(Value value = draft) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "DRAFT", "PUBLISHED", "ARCHIVED".
    QString wireValue() const;
    // The member whose wire value equals the text exactly (case matters); draft for anything else.
    static CourseStatus fromWireValue(const QString &text);

private:
    Value value_;
};

struct CourseInstructor {
    QString id;
    QString firstName;
    QString lastName;
    QString email;

    // All four keys are required texts.
    static CourseInstructor fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }

    friend bool operator==(const CourseInstructor &, const CourseInstructor &) = default;
};

struct Course {
    QString id;
    QString title;
    QString slug;
    // Plain text, shown as it is.
    std::optional<QString> description;
    std::optional<QString> coverImageUrl;
    std::optional<QString> categoryId;
    QString instructorId;
    std::optional<CourseInstructor> instructor;
    CourseStatus status;
    std::optional<QString> level;
    std::optional<QString> language;
    std::optional<QDateTime> publishedAt;
    QDateTime createdAt;
    // Shown as the "Updated" date.
    QDateTime updatedAt;
    std::optional<QString> murvexBotId;
    std::optional<QString> murvexGroupId;
    std::optional<QString> murvexConversationId;

    // Throws JsonReadError when a required key is missing or of another type, or a timestamp does
    // not parse; a present "instructor" object that does not read fails the course too.
    static Course fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    friend bool operator==(const Course &, const Course &) = default;
};

// A node of the category tree.
struct Category {
    // Absent or null: no children.
    QList<Category> children;
    QString id;
    QString name;
    QString slug;
    std::optional<QString> description;
    // Absent for a root.
    std::optional<QString> parentId;

    static Category fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    friend bool operator==(const Category &, const Category &) = default;
};

} // namespace vardek::catalog
