#pragma once

// Strict reading of the JSON records of the provider's service.
//
// Required keys: a key that is missing, null or of another type throws JsonReadError, which fails
// the whole record (and the page or list that holds it). Optional keys: missing, null or of
// another type read as absent (std::nullopt).
//
// Records are read with these helpers, for instance:
//
//   Course Course::fromJson(const QJsonObject &json)
//   {
//       return Course{
//           .id = json::requireString(json, u"id"),
//           .title = json::requireString(json, u"title"),
//           .summary = json::optionalString(json, u"summary"),
//           .lessonCount = json::requireInt(json, u"lessonCount"),
//           .category = json::readObject(json, u"category", Category::fromJson),
//           .tags = json::readList(json, u"tags", Tag::fromJson),
//       };
//   }
//
// An error inside a nested record or list element names where it happened, e.g.
// "items[2].category.name: expected text, found a number".

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vardek {

class JsonReadError : public std::runtime_error {
public:
    // path: where the problem is ("meta.totalPages", "items[2]", empty for the value itself);
    // problem: what is wrong ("missing", "expected an integer, found text").
    JsonReadError(QString path, QString problem);

    const QString &path() const { return path_; }
    const QString &problem() const { return problem_; }

    // The same error seen from the record that holds the failing one under `segment`
    // (a key, or "[index]" for a list element).
    JsonReadError within(const QString &segment) const;

private:
    QString path_;
    QString problem_;
};

namespace json {

// "an object", "a list", "text", "a number", "a boolean", "null", "nothing"
QString describe(const QJsonValue &value);

// --- whole values (a decoded answer, a list element)
QJsonObject expectObject(const QJsonValue &value);
QJsonArray expectArray(const QJsonValue &value);

// --- required keys
QJsonObject requireObject(const QJsonObject &object, QStringView key);
QJsonArray requireArray(const QJsonObject &object, QStringView key);
QString requireString(const QJsonObject &object, QStringView key);
// A whole number in the range of the type (1 and 1.0 are accepted, 1.5 is not).
int requireInt(const QJsonObject &object, QStringView key);
qint64 requireInt64(const QJsonObject &object, QStringView key);
double requireDouble(const QJsonObject &object, QStringView key);
bool requireBool(const QJsonObject &object, QStringView key);
// ISO-8601 text ("2026-01-15T09:00:00.000Z", an offset or none), converted to UTC.
QDateTime requireDateTime(const QJsonObject &object, QStringView key);
// A list whose every element is text.
QStringList requireStringList(const QJsonObject &object, QStringView key);

// --- optional keys (missing, null or another type: std::nullopt)
std::optional<QJsonObject> optionalObject(const QJsonObject &object, QStringView key);
std::optional<QJsonArray> optionalArray(const QJsonObject &object, QStringView key);
std::optional<QString> optionalString(const QJsonObject &object, QStringView key);
std::optional<int> optionalInt(const QJsonObject &object, QStringView key);
std::optional<qint64> optionalInt64(const QJsonObject &object, QStringView key);
std::optional<double> optionalDouble(const QJsonObject &object, QStringView key);
std::optional<bool> optionalBool(const QJsonObject &object, QStringView key);
std::optional<QDateTime> optionalDateTime(const QJsonObject &object, QStringView key);

// Runs fn (which reads a nested record) and names `segment` in any JsonReadError it throws.
template <typename Fn>
auto within(const QString &segment, Fn &&fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const JsonReadError &error) {
        throw error.within(segment);
    }
}

// Every element of the list must be an object; fromJson reads each, in order.
template <typename Fn>
auto objectList(const QJsonArray &array, Fn &&fromJson)
    -> QList<std::decay_t<std::invoke_result_t<Fn &, const QJsonObject &>>>
{
    QList<std::decay_t<std::invoke_result_t<Fn &, const QJsonObject &>>> items;
    items.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        items.append(within(QStringLiteral("[%1]").arg(i), [&] { return fromJson(expectObject(array.at(i))); }));
    }
    return items;
}

// A list value (for instance the decoded answer of a list endpoint) read element by element.
template <typename Fn>
auto objectList(const QJsonValue &value, Fn &&fromJson)
{
    return objectList(expectArray(value), std::forward<Fn>(fromJson));
}

// A required nested record.
template <typename Fn>
auto readObject(const QJsonObject &object, QStringView key, Fn &&fromJson)
{
    const QJsonObject nested = requireObject(object, key);
    return within(key.toString(), [&] { return fromJson(nested); });
}

// An optional nested record: absent when the key is missing, null or not an object; a present
// object that does not read fails like a required one.
template <typename Fn>
auto readOptionalObject(const QJsonObject &object, QStringView key, Fn &&fromJson)
    -> std::optional<std::decay_t<std::invoke_result_t<Fn &, const QJsonObject &>>>
{
    const auto nested = optionalObject(object, key);
    if (!nested) {
        return std::nullopt;
    }
    return within(key.toString(), [&] { return fromJson(*nested); });
}

// A required list of records.
template <typename Fn>
auto readList(const QJsonObject &object, QStringView key, Fn &&fromJson)
{
    const QJsonArray array = requireArray(object, key);
    return within(key.toString(), [&] { return objectList(array, fromJson); });
}

} // namespace json
} // namespace vardek
