/*
 * Converts notifications between JSON and value objects, and the type enum to and from its wire
 * text. Reading is strict for the required keys and lenient for an unknown type, which becomes
 * system. The read copy and the metadata lookup leave the original object unchanged.
 */
#include "features/notifications/domain/app_notification.h"

#include "core/network/json_read.h"

namespace vardek::notifications {

QString NotificationType::wireValue() const
{
    switch (value_) {
    case assignment:
        return QStringLiteral("ASSIGNMENT");
    case quiz:
        return QStringLiteral("QUIZ");
    case enrollment:
        return QStringLiteral("ENROLLMENT");
    case system:
        // Leaves the switch for the final return, which also answers for a number outside the
        // enum.
        break;
    }
    return QStringLiteral("SYSTEM");
}

NotificationType NotificationType::fromWireValue(const QString &text)
{
    // Searches by way of wireValue(), so both directions share one table. A new member must also
    // go into `values`, or its text reads as system.
    for (Value value : values) {
        if (NotificationType(value).wireValue() == text) {
            return value;
        }
    }
    return system;
}

AppNotification AppNotification::fromJson(const QJsonObject &json)
{
    AppNotification n;
    n.id = json::requireString(json, u"id");
    n.type = NotificationType::fromWireValue(json::requireString(json, u"type"));
    n.title = json::requireString(json, u"title");
    n.body = json::requireString(json, u"body");
    n.isRead = json::requireBool(json, u"isRead");
    // Present but unreadable fails the page like a required time; null or missing is "not read".
    const QJsonValue readAt = json.value(QStringLiteral("readAt"));
    if (!readAt.isUndefined() && !readAt.isNull()) {
        n.readAt = json::requireDateTime(json, u"readAt");
    }
    n.metadata = json::optionalObject(json, u"metadata");
    n.createdAt = json::requireDateTime(json, u"createdAt");
    return n;
}

QJsonObject AppNotification::toJson() const
{
    // Absent optionals are written as null, so their keys stay present. Times go out in UTC: 14:00
    // at +02:00 becomes 12:00:00.000Z.
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), type.wireValue()},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("isRead"), isRead},
        {QStringLiteral("readAt"), readAt ? QJsonValue(readAt->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue()},
        {QStringLiteral("metadata"), metadata ? QJsonValue(*metadata) : QJsonValue()},
        {QStringLiteral("createdAt"), createdAt.toUTC().toString(Qt::ISODateWithMs)},
    };
    return json;
}

AppNotification AppNotification::markedRead(const QDateTime &at) const
{
    // An earlier readAt is replaced, even if the notification was already read.
    AppNotification copy = *this;
    copy.isRead = true;
    copy.readAt = at;
    return copy;
}

std::optional<QString> AppNotification::metadataText(const QString &key) const
{
    if (!metadata) {
        return std::nullopt;
    }
    // A missing key yields an undefined value, which fails the text check just as a number does;
    // empty text is still returned.
    const QJsonValue value = metadata->value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace vardek::notifications
