#pragma once

// Strict reading of optional keys: a key that is absent or null reads as none, and a key that is
// present with another type fails the whole record, like a required one (json_read.h's optional
// helpers read a mistyped value as absent instead). For the records whose readers must refuse a
// mistyped optional value.

#include "core/network/json_read.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>
#include <type_traits>

namespace vardek::json::strict {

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

inline std::optional<qint64> optionalInt64(const QJsonObject &object, QStringView key)
{
    return optional(object, key, json::requireInt64);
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

// An optional list of records: absent or null gives an empty list; a present list must hold
// objects that read.
template <typename Fn>
auto optionalList(const QJsonObject &object, QStringView key, Fn &&fromJson)
    -> QList<std::decay_t<std::invoke_result_t<Fn &, const QJsonObject &>>>
{
    const auto array = optionalArray(object, key);
    if (!array) {
        return {};
    }
    return json::within(key.toString(), [&] { return json::objectList(*array, fromJson); });
}

// An optional nested record: absent or null gives none; anything else must be an object that
// reads.
template <typename Fn>
auto optionalRecord(const QJsonObject &object, QStringView key, Fn &&fromJson)
    -> std::optional<std::decay_t<std::invoke_result_t<Fn &, const QJsonObject &>>>
{
    const auto nested = optionalObject(object, key);
    if (!nested) {
        return std::nullopt;
    }
    return json::within(key.toString(), [&] { return fromJson(*nested); });
}

} // namespace vardek::json::strict
