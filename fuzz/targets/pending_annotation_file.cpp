// Fuzz entry: the whole file of annotations waiting to be sent; whatever it holds, what is written
// back is JSON.

#include "features/pdf_annotations/data/pending_annotation_store.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vardek;
using namespace vardek::pdf_annotations;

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
