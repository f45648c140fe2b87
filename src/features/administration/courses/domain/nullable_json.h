#pragma once

// Keys the administrators' records accept as absent or null but otherwise read strictly: a value
// of another type fails the record (json_read.h's optional readers would let it pass as absent).

#include "core/network/json_read.h"

namespace vardek::admin_courses::nullable {

inline bool absent(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    return value.isUndefined() || value.isNull();
}

inline std::optional<QString> string(const QJsonObject &json, QStringView key)
{
    return absent(json, key) ? std::nullopt : std::optional<QString>(json::requireString(json, key));
}

inline std::optional<qint64> int64(const QJsonObject &json, QStringView key)
{
    return absent(json, key) ? std::nullopt : std::optional<qint64>(json::requireInt64(json, key));
}

inline std::optional<QDateTime> dateTime(const QJsonObject &json, QStringView key)
{
    return absent(json, key) ? std::nullopt : std::optional<QDateTime>(json::requireDateTime(json, key));
}

inline std::optional<QJsonObject> object(const QJsonObject &json, QStringView key)
{
    return absent(json, key) ? std::nullopt : std::optional<QJsonObject>(json::requireObject(json, key));
}

// A nested record when present and not null.
template <typename Fn>
auto record(const QJsonObject &json, QStringView key, Fn &&fromJson)
    -> std::optional<std::decay_t<std::invoke_result_t<Fn &, const QJsonObject &>>>
{
    if (absent(json, key)) {
        return std::nullopt;
    }
    return json::readObject(json, key, std::forward<Fn>(fromJson));
}

} // namespace vardek::admin_courses::nullable
