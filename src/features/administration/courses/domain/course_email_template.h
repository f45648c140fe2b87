#pragma once

// The e-mails the service sends: six kinds, two for the whole platform and four per course, each
// with a built-in template that an administrator may replace (per course for the course kinds)
// and reset. CourseEmailTemplate is one template as the service answers it.

#include <QString>

#include <array>
#include <optional>

class QJsonObject;

namespace vardek::admin_courses {

class CourseEmailKind {
public:
    // In this order.
    enum Value { welcome, forgotPassword, enrollment, expiringSoon, expired, assignmentReminder };
    static constexpr std::array<Value, 6> values{welcome, forgotPassword, enrollment, expiringSoon, expired,
                                                 assignmentReminder};

    constexpr CourseEmailKind(Value value = enrollment) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "WELCOME", "FORGOT_PASSWORD", "ENROLLMENT", "COURSE_EXPIRING_SOON", "COURSE_EXPIRED",
    // "ASSIGNMENT_REMINDER".
    QString wireValue() const;
    // The four course kinds are kept per course.
    bool courseScoped() const { return value_ != welcome && value_ != forgotPassword; }
    QString label() const;
    QString description() const;
    QString placeholders() const;
    // The member whose wire value equals the text; enrollment for any other text.
    static CourseEmailKind fromWireValue(const QString &text);

private:
    Value value_;
};

struct CourseEmailTemplate {
    QString subject{};
    QString body{};
    bool isCustom = false;

    // "kind" (text), "subject" (text), "body" (text) and "isCustom" (boolean) are all required.
    static CourseEmailTemplate fromJson(const QJsonObject &json);

    friend bool operator==(const CourseEmailTemplate &, const CourseEmailTemplate &) = default;
};

// A template exists for every platform kind, and for a course kind only with a course.
inline bool hasCourseEmailTemplateKey(const std::optional<QString> &courseId, CourseEmailKind kind)
{
    return !kind.courseScoped() || (courseId && !courseId->isEmpty());
}

// The note under the body field, the same for every kind.
inline constexpr const char *courseEmailPlaceholderNote =
    "Placeholders stay literal: {{firstName}}, {{email}}, {{temporaryPassword}}, {{appName}}, {{loginUrl}}";

} // namespace vardek::admin_courses
