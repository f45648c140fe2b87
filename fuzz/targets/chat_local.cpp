// Fuzz entry: the bytes of "chat-local.json".

#include "features/murvex/data/chat_local_store.h"

#include <cstddef>
#include <cstdint>

int fuzzChatLocal(const uint8_t *data, size_t size)
{
    (void)vardek::murvex::ChatLocalStore::decodeFile(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
