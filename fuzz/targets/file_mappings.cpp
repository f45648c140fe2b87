// The reader of the kernel's list of a process's mappings (parseFileMappings), which decides what
// pages are handed back.

#include "core/system/resident_file_pages.h"
#include "targets/fuzz_input.h"

using namespace vardek;

int fuzzFileMappings(const uint8_t *data, size_t size)
{
    const QList<FileMapping> mappings =
        parseFileMappings(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const FileMapping &mapping : mappings) {
        VARDEK_FUZZ_CHECK(mapping.end > mapping.start);
        VARDEK_FUZZ_CHECK(mapping.permissions.size() == 4);
        VARDEK_FUZZ_CHECK(mapping.residentKb >= 0 && mapping.privateDirtyKb >= 0 && mapping.anonymousKb >= 0
                          && mapping.swapKb >= 0);
    }
    return 0;
}
