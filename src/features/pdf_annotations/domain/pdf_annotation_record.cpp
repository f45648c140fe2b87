/*
 * Converts annotation records between JSON objects and typed fields, and reads each record's
 * payload on demand. fromJson throws on bad record fields but stores the payload object as it
 * came; parsedOnce interprets it at its first call, and a payload that does not read is not an
 * error. Copies of a record share one slot with that reading until setData gives a record its own.
 * Writing uses the stored object, not the reading, so payload keys unknown here are kept.
 */
#include "features/pdf_annotations/domain/pdf_annotation_record.h"

#include "core/network/json_read.h"
#include "core/network/json_write.h"
#include "features/pdf_annotations/domain/annotation_json.h"

#include <array>

namespace vardek::pdf_annotations {

namespace {

struct TypeWire {
    PdfAnnotationType type;
    const char *wire;
};

// Serves both directions, so a type and its text are paired in one place. A type left out here
// would be written as "NOTE".
constexpr std::array kTypeWires{
    TypeWire{PdfAnnotationType::highlight, "HIGHLIGHT"},
    TypeWire{PdfAnnotationType::drawing, "DRAWING"},
    TypeWire{PdfAnnotationType::note, "NOTE"},
    TypeWire{PdfAnnotationType::underline, "UNDERLINE"},
    TypeWire{PdfAnnotationType::strikethrough, "STRIKETHROUGH"},
    TypeWire{PdfAnnotationType::bookmark, "BOOKMARK"},
    TypeWire{PdfAnnotationType::shape, "SHAPE"},
};

// Text, null or absent (none); any other value fails the read.
std::optional<QString> textOrNull(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw JsonReadError(key.toString(), QStringLiteral("expected text, found %1").arg(json::describe(value)));
    }
    return value.toString();
}

UtcInstant requireInstant(const QJsonObject &json, QStringView key)
{
    const QString text = json::requireString(json, key);
    const auto instant = UtcInstant::parseIso8601(text);
    if (!instant) {
        throw JsonReadError(key.toString(), QStringLiteral("expected an ISO-8601 date-time"));
    }
    return *instant;
}

} // namespace

QString wireValue(PdfAnnotationType type)
{
    for (const TypeWire &entry : kTypeWires) {
        if (entry.type == type) {
            return QString::fromLatin1(entry.wire);
        }
    }
    return QStringLiteral("NOTE");
}

PdfAnnotationType pdfAnnotationTypeFromWireValue(QStringView text)
{
    for (const TypeWire &entry : kTypeWires) {
        if (text == QLatin1String(entry.wire)) {
            return entry.type;
        }
    }
    return PdfAnnotationType::note;
}

ParsedAnnotationPayload parseAnnotationPayload(PdfAnnotationType type, const QJsonObject &data)
{
    switch (type) {
    case PdfAnnotationType::highlight:
        // The text highlight goes first because the stroke reader asks for less: a usable "points"
        // or "bounds" array is enough for it, whatever the schema says. A payload of only
        // "bounds": [100, 700, 200, 12] fails here for lack of the schema and then reads as a
        // stroke.
        if (auto highlight = PdfTextHighlightPayload::tryParse(data)) {
            return *highlight;
        }
        if (auto stroke = PdfStrokePayload::tryParse(data)) {
            return *stroke;
        }
        return std::monostate{};
    case PdfAnnotationType::drawing:
        if (auto stroke = PdfStrokePayload::tryParse(data)) {
            return *stroke;
        }
        return std::monostate{};
    case PdfAnnotationType::note:
        if (auto note = PdfNotePayload::tryParse(data)) {
            return *note;
        }
        return std::monostate{};
    default:
        return std::monostate{};
    }
}

PdfAnnotationRecord PdfAnnotationRecord::fromJson(const QJsonObject &json)
{
    PdfAnnotationRecord record;
    record.id = json::requireString(json, u"id");
    record.userId = textOrNull(json, u"userId").value_or(QString());
    record.type = pdfAnnotationTypeFromWireValue(json::requireString(json, u"type"));
    const auto visibility = textOrNull(json, u"visibility");
    // Only the exact text "SHARED" shares; absent, null or any other text falls back to private.
    record.visibility = visibility && *visibility == u"SHARED" ? PdfAnnotationVisibility::shared
                                                               : PdfAnnotationVisibility::privateToAuthor;
    const QJsonValue page = json.value(u"pageNumber");
    if (!json::holdsInteger(page)) {
        throw JsonReadError(QStringLiteral("pageNumber"),
                            QStringLiteral("expected an integer, found %1").arg(json::describe(page)));
    }
    record.pageNumber = json::requireInt(json, u"pageNumber");
    // Written directly, not through setData: the new record already has a fresh slot that no other
    // record holds.
    record.data_ = json::requireObject(json, u"data");
    record.deviceId = textOrNull(json, u"deviceId");
    record.updatedAt = requireInstant(json, u"updatedAt");
    const QJsonValue deleted = json.value(u"deletedAt");
    if (!deleted.isUndefined() && !deleted.isNull()) {
        record.deletedAt = requireInstant(json, u"deletedAt");
    }
    // Only a JSON true counts; 1, "true" or an absent key gives false without an error.
    record.pending = json.value(u"pending") == QJsonValue(true);
    return record;
}

QJsonObject PdfAnnotationRecord::toJson() const
{
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"userId", userId);
    json.insert(u"type", wireValue(type));
    json.insert(u"visibility",
                visibility == PdfAnnotationVisibility::shared ? QStringLiteral("SHARED") : QStringLiteral("PRIVATE"));
    json.insert(u"pageNumber", pageNumber);
    json.insert(u"data", data_);
    if (deviceId) {
        json.insert(u"deviceId", *deviceId);
    }
    json.insert(u"updatedAt", updatedAt.toIso8601());
    if (deletedAt) {
        json.insert(u"deletedAt", deletedAt->toIso8601());
    }
    json.insert(u"pending", pending);
    return json;
}

QByteArray PdfAnnotationRecord::toJsonText() const
{
    return encodeAnnotationRecord(toJson());
}

void PdfAnnotationRecord::setData(QJsonObject data)
{
    data_ = std::move(data);
    // A new slot, not a cleared one: copies made earlier still hold the old slot along with the
    // old payload, and clearing it would wipe their reading and paint cache.
    slot_ = std::make_shared<PayloadSlot>();
}

const ParsedAnnotationPayload &PdfAnnotationRecord::parsedOnce() const
{
    // The flag is separate from the result because an unreadable payload leaves the empty
    // alternative and must not be parsed again. The type counts at the first call alone, so set it
    // before then; changing it later does not renew the reading. Nothing locks the slot, so first
    // reads by copies must not run on two threads at once.
    if (!slot_->read) {
        slot_->parsed = parseAnnotationPayload(type, data_);
        slot_->read = true;
    }
    return slot_->parsed;
}

bool operator==(const PdfAnnotationRecord &a, const PdfAnnotationRecord &b)
{
    // A shared slot implies equal payloads, since data_ changes together with the slot, and it
    // spares comparing the objects. Separate slots can still hold equal payloads, so the objects
    // then decide.
    return a.id == b.id && a.userId == b.userId && a.type == b.type && a.visibility == b.visibility
           && a.pageNumber == b.pageNumber && a.deviceId == b.deviceId && a.updatedAt == b.updatedAt
           && a.deletedAt == b.deletedAt && a.pending == b.pending && (a.slot_ == b.slot_ || a.data_ == b.data_);
}

} // namespace vardek::pdf_annotations
