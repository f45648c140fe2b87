#pragma once

// Strict reading of optional keys for the quiz and assignment records: a key that is absent or
// null reads as none, and a key that is present with another type fails the whole record, like a
// required one (json_read.h's optional helpers read a mistyped value as absent instead). Also the
// lenient text lists of the quiz records, which never fail.

#include "core/network/json_read.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <type_traits>

namespace vardek::quizzes::strict {

// Absent or null: none; otherwise read(object, key), which throws JsonReadError on another type.
template <typename Read>
auto optional(const QJsonObject &object, QStringView key, Read &&read)
    -> std::optional<std::decay_t<std::invoke_result_t<Read &, const QJsonObject &, QStringView>>>
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return read(object, key);
}

inline std::optional<QString> optionalString(const QJsonObject &object, QStringView key)
{
    return optional(object, key, json::requireString);
}

inline std::optional<int> optionalInt(const QJsonObject &object, QStringView key)
{
    return optional(object, key, json::requireInt);
}

inline std::optional<bool> optionalBool(const QJsonObject &object, QStringView key)
{
    return optional(object, key, json::requireBool);
}

// ISO-8601 text that must parse when present.
inline std::optional<QDateTime> optionalDateTime(const QJsonObject &object, QStringView key)
{
    return optional(object, key, json::requireDateTime);
}

inline std::optional<QJsonObject> optionalObject(const QJsonObject &object, QStringView key)
{
    return optional(object, key, json::requireObject);
}

inline std::optional<QJsonArray> optionalArray(const QJsonObject &object, QStringView key)
{
    return optional(object, key, json::requireArray);
}

// A value that is not a list gives an empty list; otherwise its text elements, each trimmed, the
// ones empty after trimming dropped; elements of other types are skipped. Never throws.
inline QStringList lenientTextList(const QJsonObject &object, QStringView key)
{
    QStringList out;
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        return out;
    }
    for (const QJsonValue element : value.toArray()) {
        if (!element.isString()) {
            continue;
        }
        const QString text = element.toString().trimmed();
        if (!text.isEmpty()) {
            out.append(text);
        }
    }
    return out;
}

} // namespace vardek::quizzes::strict
