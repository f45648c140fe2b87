// Fuzz entry: one annotation record, as the service answers it or the pending file keeps it. It
// must never crash, and what this client writes must read back and write again to the same bytes.

#include "core/network/json_read.h"
#include "features/pdf_annotations/domain/pdf_annotation_record.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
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
        (void)record.parsedOnce();
        requireStableWrite(record.toJsonText(), &PdfAnnotationRecord::fromJson);
    } catch (const JsonReadError &) {
        // A record that does not read is refused, as the service's answer or the file is.
    }
    return 0;
}
