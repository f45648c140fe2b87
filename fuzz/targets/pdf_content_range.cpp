// Fuzz entry: the Content-Range header of a document server's answer, read by the ranged reader
// (pdfContentRangeTotal), and the Content-Length fallback of its size probe.

#include "core/pdf/pdf_byte_range.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

int fuzzPdfContentRange(const uint8_t *data, size_t size)
{
    const QByteArray header(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<qint64> total = vardek::pdfContentRangeTotal(header);
    if (total && *total < 0) {
        __builtin_trap();
    }
    (void)vardek::pdfByteRangeHeader(0, total.value_or(0));
    return 0;
}
