/*
 * Reads typed values out of Qt JSON and reports a mismatch with the path to the offending value.
 * The require functions throw JsonReadError through wrongType, while the optional ones turn a
 * missing, null or mistyped value into none. Whole numbers and times go through wholeNumber and
 * dateTime in both families, so the two accept the same values. A reader of nested data catches an
 * error and rethrows the result of within(), which builds the path from the inside out.
 */
#include "core/network/json_read.h"

#include <limits>

namespace vardek {

namespace {

QString message(const QString &path, const QString &problem)
{
    // An empty path means the value itself was wrong, so the problem stands without a prefix.
    return path.isEmpty() ? problem : path + QStringLiteral(": ") + problem;
}

} // namespace

// The base class is initialised first, so message() reads both texts before they are moved into
// the members.
JsonReadError::JsonReadError(QString path, QString problem)
    : std::runtime_error(message(path, problem).toStdString()), path_(std::move(path)), problem_(std::move(problem))
{
}

// Returns a new error with the segment put in front and leaves this one unchanged. Within "items",
// the path "name" becomes "items.name", "[2]" becomes "items[2]", and an empty path becomes
// "items".
JsonReadError JsonReadError::within(const QString &segment) const
{
    if (path_.isEmpty()) {
        return JsonReadError(segment, problem_);
    }
    const bool index = path_.startsWith(QLatin1Char('['));
    return JsonReadError(segment + (index ? QString() : QStringLiteral(".")) + path_, problem_);
}

namespace json {

namespace {

// Never returns, which is why the callers may use their value right after the check. A key that is
// absent reads as Undefined and is reported as "missing"; an explicit null is reported as "found
// null".
[[noreturn]] void wrongType(QStringView key, const QString &expected, const QJsonValue &found)
{
    if (found.isUndefined()) {
        throw JsonReadError(key.toString(), QStringLiteral("missing"));
    }
    throw JsonReadError(key.toString(), QStringLiteral("expected %1, found %2").arg(expected, describe(found)));
}

template <typename T>
std::optional<T> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // toInteger gives the fallback for a fraction or a number outside qint64.
    constexpr qint64 kNotWhole = std::numeric_limits<qint64>::min();
    // The fallback is itself a valid qint64, so getting it back is ambiguous. The next check
    // settles it by the double value: 1.5 yields the fallback but is not equal to it, so it is
    // rejected, while a true qint64 minimum passes.
    const qint64 n = value.toInteger(kNotWhole);
    if (n == kNotWhole && value.toDouble() != static_cast<double>(kNotWhole)) {
        return std::nullopt;
    }
    // Guards the narrowing cast: 3000000000 is fine as qint64 but gives none for int. For qint64
    // itself the check never rejects.
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) {
        return std::nullopt;
    }
    return static_cast<T>(n);
}

std::optional<QDateTime> dateTime(const QJsonValue &value)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    // Callers get UTC whatever offset the text had: 12:00+02:00 becomes 10:00 UTC. Text without an
    // offset is taken by Qt as local time before the conversion.
    return parsed.toUTC();
}

} // namespace

QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Undefined: return QStringLiteral("nothing");
    }
    return QStringLiteral("nothing");
}

// There is no key to name here, so the error starts with an empty path; within() can supply the
// segment.
QJsonObject expectObject(const QJsonValue &value)
{
    if (!value.isObject()) {
        throw JsonReadError(QString(), QStringLiteral("expected an object, found %1").arg(describe(value)));
    }
    return value.toObject();
}

QJsonArray expectArray(const QJsonValue &value)
{
    if (!value.isArray()) {
        throw JsonReadError(QString(), QStringLiteral("expected a list, found %1").arg(describe(value)));
    }
    return value.toArray();
}

QJsonObject requireObject(const QJsonObject &object, QStringView key)
{
    // value() gives Undefined for an absent key, so the one type test below catches both a missing
    // and a mistyped value.
    const QJsonValue value = object.value(key);
    if (!value.isObject()) {
        wrongType(key, QStringLiteral("an object"), value);
    }
    return value.toObject();
}

QJsonArray requireArray(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        wrongType(key, QStringLiteral("a list"), value);
    }
    return value.toArray();
}

QString requireString(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        wrongType(key, QStringLiteral("text"), value);
    }
    return value.toString();
}

int requireInt(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    // 3.0 counts as the integer 3. A fraction or a number outside int fails with "expected an
    // integer, found a number".
    const auto n = wholeNumber<int>(value);
    if (!n) {
        wrongType(key, QStringLiteral("an integer"), value);
    }
    return *n;
}

qint64 requireInt64(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    const auto n = wholeNumber<qint64>(value);
    if (!n) {
        wrongType(key, QStringLiteral("an integer"), value);
    }
    return *n;
}

double requireDouble(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) {
        wrongType(key, QStringLiteral("a number"), value);
    }
    return value.toDouble();
}

bool requireBool(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool()) {
        wrongType(key, QStringLiteral("a boolean"), value);
    }
    return value.toBool();
}

QDateTime requireDateTime(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    // Text that does not parse fails like a wrong type, with "found text" in the message.
    const auto parsed = dateTime(value);
    if (!parsed) {
        wrongType(key, QStringLiteral("an ISO-8601 date and time"), value);
    }
    return *parsed;
}

QStringList requireStringList(const QJsonObject &object, QStringView key)
{
    // A missing key or a value that is no list already throws here, under the plain key.
    const QJsonArray array = requireArray(object, key);
    QStringList strings;
    strings.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isString()) {
            // The first element that is not text ends the reading, and its zero-based index goes
            // into the path: a bad second element of "tags" is reported at "tags[1]".
            throw JsonReadError(QStringLiteral("%1[%2]").arg(key.toString()).arg(i),
                                QStringLiteral("expected text, found %1").arg(describe(element)));
        }
        strings.append(element.toString());
    }
    return strings;
}

// An empty object is still a value; none stands for absent, null or another type, without telling
// which.
std::optional<QJsonObject> optionalObject(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}

std::optional<QJsonArray> optionalArray(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? std::optional(value.toArray()) : std::nullopt;
}

std::optional<QString> optionalString(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Never throws: 2.5 or 3000000000 gives none, just as a missing key does.
std::optional<int> optionalInt(const QJsonObject &object, QStringView key)
{
    return wholeNumber<int>(object.value(key));
}

std::optional<qint64> optionalInt64(const QJsonObject &object, QStringView key)
{
    return wholeNumber<qint64>(object.value(key));
}

std::optional<double> optionalDouble(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<bool> optionalBool(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

// Unparseable text also gives none, so a malformed time looks the same as an absent one.
std::optional<QDateTime> optionalDateTime(const QJsonObject &object, QStringView key)
{
    return dateTime(object.value(key));
}

} // namespace json
} // namespace vardek
