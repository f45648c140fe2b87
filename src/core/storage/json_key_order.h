#pragma once

// The order in which a JSON text writes the keys of its top-level object and of the objects
// directly inside it. Qt's JSON objects keep their keys sorted; the local draft files keep their
// entries in the order they were first stored, so the stores read that order from the text and
// write their files with writeOrderedObject (over json::OrderedJsonObject, core/network/json_write.h).

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vardek {

struct JsonKeyOrder {
    // The keys of the top-level object, each once, in the order of their first appearance.
    QStringList keys;
    // For every top-level key whose value is an object: that object's keys, likewise.
    QHash<QString, QStringList> nested;
};

// The key order of a text whose top level is an object; none for any other text (a list, a
// scalar, text that is not JSON, or JSON cut short). Linear in the text, never recursing deeper
// than two objects, so any input is safe.
std::optional<JsonKeyOrder> jsonKeyOrder(QByteArrayView utf8);

// One JSON value written compactly (a text is quoted and escaped).
QByteArray compactJson(const QJsonValue &value);

// An object written compactly with its entries in the given order; values are written by
// compactJson, or given already written (pre-encoded) by the second form.
QByteArray writeOrderedObject(const QList<std::pair<QString, QJsonValue>> &entries);
QByteArray writeOrderedObject(const QList<std::pair<QString, QByteArray>> &writtenEntries);

} // namespace vardek
