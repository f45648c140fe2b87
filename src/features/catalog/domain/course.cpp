/*
 * Converts courses, instructors and category trees between the service's JSON and the domain
 * records. Reading goes through the json helpers, which separate required keys from optional ones;
 * writing puts out each key of the record, with null where a value is absent. Both directions use
 * the same key names, so a change to a key must be made in both. Category calls itself for its
 * children, and the status passes through the text mapping of CourseStatus.
 */
#include "features/catalog/domain/course.h"

#include "core/network/json_read.h"

#include <QJsonArray>

namespace vardek::catalog {

namespace {

// None becomes an explicit null, so the key stays in the object; an empty string is still written
// as a string.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Converted to UTC before formatting, so the text does not depend on the zone the value was held
// in: 14:30 at UTC+2 is written as 12:30:00.000Z.
QJsonValue timestampOrNull(const std::optional<QDateTime> &time)
{
    return time ? QJsonValue(time->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

// An optional timestamp that is present must parse; absent or null reads as none.
std::optional<QDateTime> optionalTimestamp(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    // A missing key reads as undefined, not as null, hence both tests.
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return json::requireDateTime(json, key);
}

} // namespace

// fromWireValue searches through these texts, so each status needs a distinct one. Draft leaves
// the switch by its break and gets the last return.
QString CourseStatus::wireValue() const
{
    switch (value_) {
    case published:
        return QStringLiteral("PUBLISHED");
    case archived:
        return QStringLiteral("ARCHIVED");
    case draft:
        break;
    }
    return QStringLiteral("DRAFT");
}

// Matches by asking wireValue for each entry of values, so the texts are spelled in one place, and
// a new status is recognised here once it is in that list. The comparison is exact: "published" in
// lower case, like any unknown text, gives draft instead of a failure.
CourseStatus CourseStatus::fromWireValue(const QString &text)
{
    for (Value value : values) {
        if (CourseStatus(value).wireValue() == text) {
            return value;
        }
    }
    return draft;
}

// An instructor object must carry all four strings; whether a course has such an object at all is
// settled in Course::fromJson.
CourseInstructor CourseInstructor::fromJson(const QJsonObject &json)
{
    return CourseInstructor{
        .id = json::requireString(json, u"id"),
        .firstName = json::requireString(json, u"firstName"),
        .lastName = json::requireString(json, u"lastName"),
        .email = json::requireString(json, u"email"),
    };
}

QJsonObject CourseInstructor::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("firstName"), firstName},
        {QStringLiteral("lastName"), lastName},
        {QStringLiteral("email"), email},
    };
}

// The instructor's id is required but the instructor record is optional, so code that uses a
// course must cope with an id that comes without a name. The status key is required too, although
// its text may be unfamiliar: that reads as draft.
Course Course::fromJson(const QJsonObject &json)
{
    // Designated initialisers run in order: the keys are read in the order of the record.
    return Course{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .slug = json::requireString(json, u"slug"),
        .description = json::optionalString(json, u"description"),
        .coverImageUrl = json::optionalString(json, u"coverImageUrl"),
        .categoryId = json::optionalString(json, u"categoryId"),
        .instructorId = json::requireString(json, u"instructorId"),
        .instructor = json::readOptionalObject(json, u"instructor", &CourseInstructor::fromJson),
        .status = CourseStatus::fromWireValue(json::requireString(json, u"status")),
        .level = json::optionalString(json, u"level"),
        .language = json::optionalString(json, u"language"),
        .publishedAt = optionalTimestamp(json, u"publishedAt"),
        .createdAt = json::requireDateTime(json, u"createdAt"),
        .updatedAt = json::requireDateTime(json, u"updatedAt"),
        .murvexBotId = json::optionalString(json, u"murvexBotId"),
        .murvexGroupId = json::optionalString(json, u"murvexGroupId"),
        .murvexConversationId = json::optionalString(json, u"murvexConversationId"),
    };
}

// Mirrors fromJson key by key. Optional values go through the null helpers, while createdAt and
// updatedAt are written directly because the record holds them without an optional.
QJsonObject Course::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("description"), orNull(description)},
        {QStringLiteral("coverImageUrl"), orNull(coverImageUrl)},
        {QStringLiteral("categoryId"), orNull(categoryId)},
        {QStringLiteral("instructorId"), instructorId},
        {QStringLiteral("instructor"), instructor ? QJsonValue(instructor->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("status"), status.wireValue()},
        {QStringLiteral("level"), orNull(level)},
        {QStringLiteral("language"), orNull(language)},
        {QStringLiteral("publishedAt"), timestampOrNull(publishedAt)},
        {QStringLiteral("createdAt"), createdAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("updatedAt"), updatedAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("murvexBotId"), orNull(murvexBotId)},
        {QStringLiteral("murvexGroupId"), orNull(murvexGroupId)},
        {QStringLiteral("murvexConversationId"), orNull(murvexConversationId)},
    };
}

Category Category::fromJson(const QJsonObject &json)
{
    QList<Category> children;
    const QJsonValue childrenValue = json.value(u"children");
    // Absent or null children mean a leaf and leave the list empty; other values go to readList,
    // which calls this method for each child and so reads the whole subtree.
    if (!childrenValue.isUndefined() && !childrenValue.isNull()) {
        children = json::readList(json, u"children", &Category::fromJson);
    }
    // Designated initialisers must follow the order in which the members are declared, so children
    // stays first. The list is a local that is not used again and can be moved.
    return Category{
        .children = std::move(children),
        .id = json::requireString(json, u"id"),
        .name = json::requireString(json, u"name"),
        .slug = json::requireString(json, u"slug"),
        .description = json::optionalString(json, u"description"),
        .parentId = json::optionalString(json, u"parentId"),
    };
}

// Works depth first: each child has written its own subtree before it is appended. A leaf writes
// an empty array, not null, so a root with two leaves gives two objects that each hold an empty
// "children".
QJsonObject Category::toJson() const
{
    QJsonArray childArray;
    for (const Category &child : children) {
        childArray.append(child.toJson());
    }
    return QJsonObject{
        {QStringLiteral("children"), childArray},
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("description"), orNull(description)},
        {QStringLiteral("parentId"), orNull(parentId)},
    };
}

} // namespace vardek::catalog
