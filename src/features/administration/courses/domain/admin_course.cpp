/*
 * Converts courses between the service's JSON and the domain types. Reading goes through
 * AdminCourse::fromJson, which checks more keys than it keeps; writing goes through CourseInput,
 * whose create and update bodies treat an empty field differently. A create body leaves empty
 * texts out, while an update body sends null for the fields that may be cleared.
 */
#include "features/administration/courses/domain/admin_course.h"

#include "features/administration/courses/domain/nullable_json.h"

namespace vardek::admin_courses {

namespace {

// Both tables are indexed by CourseStatus::Value, so their entries must stay in the enum's order:
// published is 1 and reads "PUBLISHED" and "Published".
constexpr std::array<const char16_t *, 3> statusWire{u"DRAFT", u"PUBLISHED", u"ARCHIVED"};
constexpr std::array<const char16_t *, 3> statusLabel{u"Draft", u"Published", u"Archived"};

// Absent and empty count as the same thing; a text of spaces still counts as filled.
bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return filled(text) ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString CourseStatus::wireValue() const
{
    return QString::fromUtf16(statusWire.at(std::size_t(value_)));
}

QString CourseStatus::label() const
{
    return QString::fromUtf16(statusLabel.at(std::size_t(value_)));
}

// Compares against the wire table in enum order. "ARCHIVED" gives archived, while "archived" or an
// unknown status falls through to draft instead of failing.
CourseStatus CourseStatus::fromWireValue(const QString &text)
{
    for (Value value : values) {
        if (text == QStringView(statusWire.at(std::size_t(value)))) {
            return value;
        }
    }
    return draft;
}

CourseInstructorSummary CourseInstructorSummary::fromJson(const QJsonObject &json)
{
    return {
        .id = json::requireString(json, u"id"),
        .firstName = json::requireString(json, u"firstName"),
        .lastName = json::requireString(json, u"lastName"),
        .email = json::requireString(json, u"email"),
    };
}

AdminCourse AdminCourse::fromJson(const QJsonObject &json)
{
    // The initializers run in the order written, so the checks on the kept keys come before those
    // on the discarded ones below.
    AdminCourse course{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .description = nullable::string(json, u"description"),
        .coverImageUrl = nullable::string(json, u"coverImageUrl"),
        .categoryId = nullable::string(json, u"categoryId"),
        .status = CourseStatus::fromWireValue(json::requireString(json, u"status")),
        .level = nullable::string(json, u"level"),
        .language = nullable::string(json, u"language"),
        .createdAt = json::requireDateTime(json, u"createdAt"),
        .updatedAt = json::requireDateTime(json, u"updatedAt"),
        .murvexBotId = nullable::string(json, u"murvexBotId"),
        .murvexGroupId = nullable::string(json, u"murvexGroupId"),
    };
    (void)json::requireString(json, u"slug");
    (void)json::requireString(json, u"instructorId");
    (void)nullable::record(json, u"instructor", &CourseInstructorSummary::fromJson);
    (void)nullable::dateTime(json, u"publishedAt");
    (void)nullable::string(json, u"murvexConversationId");
    return course;
}

// The create body, where leaving a key out is enough because there is no earlier value to clear.
// With title "Algebra", description "" and level "A1", it holds just title and level.
json::OrderedJsonObject CourseInput::base() const
{
    json::OrderedJsonObject body;
    body.add(u"title", title);
    if (filled(description)) {
        body.add(u"description", *description);
    }
    // Tested for presence alone: unlike the texts around it, an empty category id would be sent as
    // "".
    if (categoryId) {
        body.add(u"categoryId", *categoryId);
    }
    if (filled(level)) {
        body.add(u"level", *level);
    }
    if (filled(language)) {
        body.add(u"language", *language);
    }
    if (filled(murvexBotId)) {
        body.add(u"murvexBotId", *murvexBotId);
    }
    return body;
}

json::OrderedJsonObject CourseInput::toCreateJson() const
{
    return base();
}

// Does not build on base(), because an omitted key cannot express clearing. With an empty
// description and no category, both keys are still sent, each as null.
json::OrderedJsonObject CourseInput::toUpdateJson() const
{
    json::OrderedJsonObject body;
    body.add(u"title", title);
    body.add(u"description", textOrNull(description));
    body.add(u"categoryId", categoryId ? QJsonValue(*categoryId) : QJsonValue(QJsonValue::Null));
    // An empty level or language is left out instead of sent as null, so this body cannot clear
    // either one.
    if (filled(level)) {
        body.add(u"level", *level);
    }
    if (filled(language)) {
        body.add(u"language", *language);
    }
    body.add(u"murvexBotId", textOrNull(murvexBotId));
    return body;
}

} // namespace vardek::admin_courses
