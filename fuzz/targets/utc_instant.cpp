// Fuzz entry: the ISO 8601 instants of outside records (UtcInstant); one that reads writes back to
// text that reads as the same instant.

#include "core/utils/utc_instant.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vardek;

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
