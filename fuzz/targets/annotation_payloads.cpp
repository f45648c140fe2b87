// Fuzz entry: the three annotation payload readers (note, stroke, text highlight) and the payload
// writer, on any JSON object.

#include "features/pdf_annotations/domain/annotation_json.h"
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

// Parses the input bytes into one JSON object and offers that same object to each payload reader
// in turn. A payload that a reader accepts goes through one query and is then written out again,
// and the raw object is written last whatever the readers said.
QJsonObject asObject(const uint8_t *data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    // Bytes that are not JSON, or hold an array, give an empty object here, so the readers still
    // run.
    return document.object();
}

} // namespace

int fuzzAnnotationPayloads(const uint8_t *data, size_t size)
{
    const QJsonObject object = asObject(data, size);
    if (auto note = PdfNotePayload::tryParse(object)) {
        (void)note->anchorOrDefault(792);
        (void)encodeAnnotationPayload(note->toJson());
    }
    // Tested independently of the note, since one object may satisfy several readers.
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
