// Fuzz entry points for the annotation parsers: a record of the service's answer or the pending
// file, the three payload readers, and the whole pending file. Each must never crash, and what
// this client writes must read back and write again to the same bytes.
//
//   int fuzzAnnotationRecord(const uint8_t *data, size_t size);
//   int fuzzAnnotationPayloads(const uint8_t *data, size_t size);
//   int fuzzPendingAnnotationFile(const uint8_t *data, size_t size);
//   int fuzzUtcInstant(const uint8_t *data, size_t size);

#include "core/network/json_read.h"
#include "core/utils/utc_instant.h"
#include "features/pdf_annotations/data/pending_annotation_store.h"
#include "features/pdf_annotations/domain/annotation_json.h"
#include "features/pdf_annotations/domain/pdf_annotation_record.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

using namespace vardek;
using namespace vardek::pdf_annotations;

namespace {

QJsonObject asObject(const uint8_t *data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return document.object();
}

void requireStableWrite(const QByteArray &written, PdfAnnotationRecord (*read)(const QJsonObject &))
{
    const QJsonObject again = QJsonDocument::fromJson(written).object();
    if (read(again).toJsonText() != written) {
        std::abort();
    }
}

} // namespace

int fuzzAnnotationRecord(const uint8_t *data, size_t size)
{
    const QJsonObject object = asObject(data, size);
    try {
        const PdfAnnotationRecord record = PdfAnnotationRecord::fromJson(object);
        (void)record.parsedPayload();
        requireStableWrite(record.toJsonText(), &PdfAnnotationRecord::fromJson);
    } catch (const JsonReadError &) {
        // A record that does not read is refused, as the service's answer or the file is.
    }
    return 0;
}

int fuzzAnnotationPayloads(const uint8_t *data, size_t size)
{
    const QJsonObject object = asObject(data, size);
    if (auto note = PdfNotePayload::tryParse(object)) {
        (void)note->anchorOrDefault(792);
        (void)encodeAnnotationPayload(note->toJson());
    }
    if (auto stroke = PdfStrokePayload::tryParse(object)) {
        (void)stroke->distanceSquaredTo(QPointF(1, 1));
        (void)encodeAnnotationPayload(stroke->toJson());
    }
    if (auto highlight = PdfTextHighlightPayload::tryParse(object)) {
        (void)highlight->containsPoint(QPointF(1, 1));
        (void)encodeAnnotationPayload(highlight->toJson());
    }
    (void)encodeAnnotationPayload(object);
    return 0;
}

int fuzzPendingAnnotationFile(const uint8_t *data, size_t size)
{
    const auto entries =
        decodePendingFile(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const QByteArray written = encodePendingFile(entries);
    if (QJsonDocument::fromJson(written).isNull()) {
        std::abort();
    }
    return 0;
}

int fuzzUtcInstant(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const auto instant = UtcInstant::parseIso8601(text)) {
        const auto again = UtcInstant::parseIso8601(instant->toIso8601());
        if (!again || *again != *instant) {
            std::abort();
        }
    }
    return 0;
}
