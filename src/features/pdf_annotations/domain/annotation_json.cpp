/*
 * Writes annotation records and their payloads as compact JSON with a fixed key order and fixed
 * number forms, which QJsonObject cannot keep by itself. A table per kind of object lists its keys
 * in output order with the form of each value. writeOrdered walks such a table and hands each
 * value to writeInForm; a record's data leads back through writeAnnotationPayload, which picks the
 * table by schema. Values that do not fit their form are written as held, not rejected, and
 * unlisted keys are kept. The functions append to the caller's buffer and share no state.
 */
#include "features/pdf_annotations/domain/annotation_json.h"

#include "core/network/json_write.h"
#include "features/pdf_annotations/domain/pdf_annotation_payloads.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace vardek::pdf_annotations {

namespace {

// How a value is written, chosen by its key, since a QJsonValue alone does not say whether 2 was
// meant as a real or an integer.
enum class Form {
    asHeld,  // written as Qt holds it
    real,    // a number is written as a real
    color,   // an integral number is written as an unsigned integer
    pairs,   // an array of arrays whose numbers are reals (points, rects)
    payload, // a record's "data"
};

struct KeyForm {
    const char16_t *key;
    Form form;
};

// The position in the table is the position in the output, so moving an entry changes the text
// that is written.
constexpr std::array kRecordKeys{
    KeyForm{u"id", Form::asHeld},         KeyForm{u"userId", Form::asHeld},   KeyForm{u"type", Form::asHeld},
    KeyForm{u"visibility", Form::asHeld}, KeyForm{u"pageNumber", Form::asHeld}, KeyForm{u"data", Form::payload},
    KeyForm{u"deviceId", Form::asHeld},   KeyForm{u"updatedAt", Form::asHeld}, KeyForm{u"deletedAt", Form::asHeld},
    KeyForm{u"pending", Form::asHeld},
};

constexpr std::array kNoteKeys{
    KeyForm{u"schema", Form::asHeld}, KeyForm{u"text", Form::asHeld},      KeyForm{u"x", Form::real},
    KeyForm{u"y", Form::real},        KeyForm{u"pageWidth", Form::real}, KeyForm{u"pageHeight", Form::real},
};

constexpr std::array kStrokeKeys{
    KeyForm{u"schema", Form::asHeld},  KeyForm{u"color", Form::color},     KeyForm{u"width", Form::real},
    KeyForm{u"opacity", Form::real},   KeyForm{u"pageWidth", Form::real}, KeyForm{u"pageHeight", Form::real},
    KeyForm{u"points", Form::pairs},
};

constexpr std::array kTextHighlightKeys{
    KeyForm{u"schema", Form::asHeld},  KeyForm{u"color", Form::color},      KeyForm{u"opacity", Form::real},
    KeyForm{u"pageWidth", Form::real}, KeyForm{u"pageHeight", Form::real}, KeyForm{u"rects", Form::pairs},
    KeyForm{u"text", Form::asHeld},
};

void writeReal(QByteArray &out, const QJsonValue &value)
{
    // Null or text under a real-number key passes through unchanged.
    if (value.isDouble()) {
        json::writeReal(out, value.toDouble());
    } else {
        json::writeValue(out, value);
    }
}

void writeColor(QByteArray &out, const QJsonValue &value)
{
    // toInteger is 64-bit, so a value such as 4294967295, too large for a signed 32-bit int, is
    // kept whole. Negative numbers, fractions and other types take the general path, as the cast
    // to unsigned would change a negative value.
    if (json::holdsInteger(value) && value.toInteger() >= 0) {
        json::writeUnsigned(out, static_cast<quint64>(value.toInteger()));
    } else {
        json::writeValue(out, value);
    }
}

// [[x, y], …] or [[left, top, right, bottom], …]: numbers inside the inner arrays are reals.
void writePairs(QByteArray &out, const QJsonValue &value)
{
    if (!value.isArray()) {
        json::writeValue(out, value);
        return;
    }
    const QJsonArray outer = value.toArray();
    out.append('[');
    for (qsizetype i = 0; i < outer.size(); ++i) {
        if (i > 0) {
            out.append(',');
        }
        const QJsonValue element = outer.at(i);
        // A stray element is written as it is, without disturbing its neighbours: in [[1, 2], "a"]
        // the 1 and 2 become reals and "a" stays text.
        if (!element.isArray()) {
            json::writeValue(out, element);
            continue;
        }
        const QJsonArray inner = element.toArray();
        out.append('[');
        for (qsizetype j = 0; j < inner.size(); ++j) {
            if (j > 0) {
                out.append(',');
            }
            writeReal(out, inner.at(j));
        }
        out.append(']');
    }
    out.append(']');
}

void writeInForm(QByteArray &out, const QJsonValue &value, Form form)
{
    switch (form) {
    case Form::asHeld: json::writeValue(out, value); break;
    case Form::real: writeReal(out, value); break;
    case Form::color: writeColor(out, value); break;
    case Form::pairs: writePairs(out, value); break;
    case Form::payload:
        // Only an object can be matched to a schema; null or any other value is written as held.
        if (value.isObject()) {
            writeAnnotationPayload(out, value.toObject());
        } else {
            json::writeValue(out, value);
        }
        break;
    }
}

// Two passes: the listed keys in table order, then the rest in the object's own sorted order. A
// stroke with "zoom", "width" and "schema" comes out as schema, width, zoom. A listed key that is
// absent is left out, not written as null.
void writeOrdered(QByteArray &out, const QJsonObject &object, std::span<const KeyForm> order)
{
    out.append('{');
    // Shared by both passes, so the comma is right even when no listed key was present and an
    // unlisted one comes first.
    bool first = true;
    auto member = [&](const QString &key, const QJsonValue &value, Form form) {
        if (!first) {
            out.append(',');
        }
        first = false;
        json::writeString(out, key);
        out.append(':');
        writeInForm(out, value, form);
    };
    QStringList known;
    for (const KeyForm &entry : order) {
        const QString key = QString::fromUtf16(entry.key);
        known.append(key);
        const auto it = object.constFind(key);
        if (it != object.constEnd()) {
            member(key, it.value(), entry.form);
        }
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Without this check, a listed key would be written a second time.
        if (!known.contains(it.key())) {
            member(it.key(), it.value(), Form::asHeld);
        }
    }
    out.append('}');
}

} // namespace

void writeAnnotationPayload(QByteArray &out, const QJsonObject &data)
{
    // A missing schema gives an undefined value, which equals none of the names, so such data
    // falls to the last branch and is written in Qt's own key order and number form.
    const QJsonValue schema = data.value(u"schema");
    if (schema == QJsonValue(QLatin1String(schemas::kNote))) {
        writeOrdered(out, data, kNoteKeys);
    } else if (schema == QJsonValue(QLatin1String(schemas::kStroke))) {
        writeOrdered(out, data, kStrokeKeys);
    } else if (schema == QJsonValue(QLatin1String(schemas::kTextHighlight))) {
        writeOrdered(out, data, kTextHighlightKeys);
    } else {
        json::writeValue(out, data);
    }
}

void writeAnnotationRecord(QByteArray &out, const QJsonObject &record)
{
    writeOrdered(out, record, kRecordKeys);
}

// A buffer of its own for one record; the pending file instead calls writeAnnotationRecord to
// append many records to one buffer.
QByteArray encodeAnnotationRecord(const QJsonObject &record)
{
    QByteArray out;
    writeAnnotationRecord(out, record);
    return out;
}

QByteArray encodeAnnotationPayload(const QJsonObject &data)
{
    QByteArray out;
    writeAnnotationPayload(out, data);
    return out;
}

} // namespace vardek::pdf_annotations
