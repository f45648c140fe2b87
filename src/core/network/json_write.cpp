/*
 * Builds compact JSON text by appending bytes to a buffer that the caller owns. writeValue walks a
 * QJsonValue recursively and hands strings and numbers to the writer of their kind, while realText
 * lays out the digits of a real. OrderedJsonObject holds a list of keys with finished value text,
 * so toJson only escapes the keys and joins the pieces. A nested ordered object enters its parent
 * as text, which leaves the parent untouched by later additions to the nested one.
 */
#include "core/network/json_write.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vardek::json {

// Escaping works on UTF-8 bytes, not on characters: the bytes of a multi-byte character are all
// 0x80 or above, so they match no case and are copied unchanged.
void writeString(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Unsigned on purpose: where char is signed, bytes from 0x80 up would be negative and
        // would pass the test for control characters below.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\f': out.append("\\f"); break;
        case '\r': out.append("\\r"); break;
        default:
            if (byte < 0x20) {
                out.append("\\u00");
                out.append(hex[byte >> 4]);
                out.append(hex[byte & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

// Takes the shortest digits from to_chars, strips sign and point, then places the point anew. For
// 1234.5 the scientific text is 1.2345e+03, the digits are 12345 and the exponent is 3, so four
// digits stand before the point.
QByteArray realText(double value)
{
    // JSON has no form for infinity or NaN, and the parsing below needs an exponent, which
    // to_chars does not write for them.
    if (!std::isfinite(value)) {
        return QByteArrayLiteral("null");
    }
    // The shortest digits that read back to the same double, as d.ddde±x.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t ePos = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, ePos);
    const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());

    QByteArray out;
    if (!mantissa.empty() && mantissa.front() == '-') {
        out.append('-');
        mantissa.remove_prefix(1);
    }
    QByteArray digits;
    for (const char c : mantissa) {
        if (c != '.') {
            digits.append(c);
        }
    }
    const double magnitude = std::fabs(value);
    // Zero is kept out of the exponent form although it is below 1e-6; its digit 0 with exponent 0
    // ends as 0.0, or -0.0 with the sign.
    if (magnitude != 0.0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        out.append(digits.left(1));
        if (digits.size() > 1) {
            out.append('.');
            out.append(digits.mid(1));
        }
        out.append('e');
        out.append(exponent < 0 ? '-' : '+');
        out.append(QByteArray::number(std::abs(exponent)));
        return out;
    }
    // Digits before the decimal point.
    const qsizetype point = exponent + 1;
    // The value is below 1, so zeros fill the gap: 0.00012 has digits 12 and exponent -4, point is
    // -3, and the result is 0.00012 again.
    if (point <= 0) {
        out.append("0.");
        out.append(QByteArray(-point, '0'));
        out.append(digits);
    } else if (point >= digits.size()) {
        // No digit is left for the fraction. 1500 has digits 15 and point 4, so two zeros are
        // added and the text is 1500.0.
        out.append(digits);
        out.append(QByteArray(point - digits.size(), '0'));
        out.append(".0");
    } else {
        out.append(digits.left(point));
        out.append('.');
        out.append(digits.mid(point));
    }
    return out;
}

void writeReal(QByteArray &out, double value)
{
    out.append(realText(value));
}

void writeInteger(QByteArray &out, qint64 value)
{
    out.append(QByteArray::number(value));
}

void writeUnsigned(QByteArray &out, quint64 value)
{
    out.append(QByteArray::number(value));
}

bool holdsInteger(const QJsonValue &value)
{
    // QJsonValue reports the type Double for both kinds of number; only the variant it converts to
    // tells them apart.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

void writeValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        // Integers bypass double, which would lose digits of values beyond 2^53.
        if (holdsInteger(value)) {
            writeInteger(out, value.toInteger());
        } else {
            writeReal(out, value.toDouble());
        }
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out.append('[');
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0) {
                out.append(',');
            }
            writeValue(out, array.at(i));
        }
        out.append(']');
        break;
    }
    case QJsonValue::Object: {
        out.append('{');
        const QJsonObject object = value.toObject();
        bool first = true;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first) {
                out.append(',');
            }
            first = false;
            writeString(out, it.key());
            out.append(':');
            writeValue(out, it.value());
        }
        out.append('}');
        break;
    }
    }
}

OrderedJsonObject &OrderedJsonObject::add(QStringView key, const QJsonValue &value)
{
    QByteArray encoded;
    writeValue(encoded, value);
    return addEncoded(key, std::move(encoded));
}

OrderedJsonObject &OrderedJsonObject::add(QStringView key, const OrderedJsonObject &nested)
{
    return addEncoded(key, nested.toJson());
}

// The text goes into the object as it is, without a check, so it must be one complete JSON value.
// Keys are not compared with earlier ones.
OrderedJsonObject &OrderedJsonObject::addEncoded(QStringView key, QByteArray encoded)
{
    members_.append({key.toString(), std::move(encoded)});
    return *this;
}

QList<QString> OrderedJsonObject::keys() const
{
    QList<QString> keys;
    keys.reserve(members_.size());
    for (const auto &member : members_) {
        keys.append(member.first);
    }
    return keys;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out;
    out.append('{');
    for (qsizetype i = 0; i < members_.size(); ++i) {
        if (i > 0) {
            out.append(',');
        }
        writeString(out, members_.at(i).first);
        out.append(':');
        out.append(members_.at(i).second);
    }
    out.append('}');
    return out;
}

} // namespace vardek::json
