#pragma once

// The exact writer of annotation records and payloads. Qt reads JSON into QJsonObject, which
// sorts keys and keeps an integral real (2.0) as the integer 2; these functions write what such
// an object holds back in the form this client writes:
//
// - a record's keys in the record's order ("id", "userId", "type", "visibility", "pageNumber",
//   "data", "deviceId", "updatedAt", "deletedAt", "pending"), then any other key in Qt's order;
// - a payload whose "schema" is one of the three known ones with its keys in that schema's order
//   and every number under a real-valued key as a real ("2.0"), colours as unsigned integers;
//   other keys follow in Qt's order, written as Qt holds them;
// - any other payload (unknown types, the legacy "bounds" form) as Qt holds it.
//
// What this client writes therefore reads back and writes again byte for byte.

#include <QByteArray>
#include <QJsonObject>

namespace vardek::pdf_annotations {

QByteArray encodeAnnotationRecord(const QJsonObject &record);
QByteArray encodeAnnotationPayload(const QJsonObject &data);
void writeAnnotationRecord(QByteArray &out, const QJsonObject &record);
void writeAnnotationPayload(QByteArray &out, const QJsonObject &data);

} // namespace vardek::pdf_annotations
