/*
 * Holds the fixed facts about each e-mail kind and parses a template from the service's JSON. One
 * table row per kind supplies its wire value, label, description and placeholder list, and the
 * CourseEmailKind getters look up that row by the enum's number. fromWireValue goes the other way
 * by comparing each kind's wire value.
 */
#include "features/administration/courses/domain/course_email_template.h"

#include "core/network/json_read.h"

#include <QJsonObject>

namespace vardek::admin_courses {

namespace {

// The pointers refer to string literals, which live as long as the program, so rows own nothing.
struct KindTexts {
    const char *wire;
    const char *label;
    const char *description;
    const char *placeholders;
};

// The row position is the enum value: enrollment is 2 and must stay the third row. Reordering
// either side alone would silently give a kind another's texts and address.
constexpr std::array<KindTexts, 6> kindTexts{{
    {"WELCOME", "Account welcome", "Sent when an administrator creates a user account.",
     "{{firstName}}, {{email}}, {{temporaryPassword}}, {{appName}}, {{loginUrl}}"},
    {"FORGOT_PASSWORD", "Forgot password", "Sent when a user requests a password reset.",
     "{{firstName}}, {{resetUrl}}, {{expiresInMinutes}}"},
    {"ENROLLMENT", "Enrollment", "Sent when a student is enrolled in this course.",
     "{{firstName}}, {{courseName}}, {{courseUrl}}, {{expiresAt}}, {{email}}, {{loginUrl}}"},
    {"COURSE_EXPIRING_SOON", "Course expiring soon", "Sent when this course enrollment is about to expire.",
     "{{firstName}}, {{courseName}}, {{expiresAt}}, {{renewUrl}}"},
    {"COURSE_EXPIRED", "Course expired", "Sent when this course enrollment has expired.",
     "{{firstName}}, {{courseName}}, {{expiredAt}}, {{renewUrl}}"},
    {"ASSIGNMENT_REMINDER", "Assignment reminder", "Sent when an assignment in this course is due soon.",
     "{{firstName}}, {{courseName}}, {{assignmentTitle}}, {{dueAt}}, {{assignmentUrl}}"},
}};

} // namespace

QString CourseEmailKind::wireValue() const
{
    return QString::fromLatin1(kindTexts.at(value_).wire);
}

QString CourseEmailKind::label() const
{
    return QString::fromUtf8(kindTexts.at(value_).label);
}

QString CourseEmailKind::description() const
{
    return QString::fromUtf8(kindTexts.at(value_).description);
}

QString CourseEmailKind::placeholders() const
{
    return QString::fromUtf8(kindTexts.at(value_).placeholders);
}

// The match is exact, so "welcome" in lower case gives enrollment. That fallback is a course kind,
// so building its path then needs a course id.
CourseEmailKind CourseEmailKind::fromWireValue(const QString &text)
{
    for (Value value : values) {
        if (CourseEmailKind(value).wireValue() == text) {
            return value;
        }
    }
    return enrollment;
}

CourseEmailTemplate CourseEmailTemplate::fromJson(const QJsonObject &json)
{
    // Checked but not kept: the result does not say which kind it belongs to, so the caller has to
    // remember what it asked for.
    json::requireString(json, u"kind");
    return {.subject = json::requireString(json, u"subject"),
            .body = json::requireString(json, u"body"),
            .isCustom = json::requireBool(json, u"isCustom")};
}

} // namespace vardek::admin_courses
