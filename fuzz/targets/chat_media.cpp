// Fuzz entry: a chat attachment's outside bytes and name — a picture read for its size and decoded
// at bubble width (photos, posters, quoted photos), a file title turned into the name of an
// opened copy, and the Content-Range of a stored file's ranged read (the video stream).

#include "features/murvex/application/chat_image_decoding.h"
#include "features/murvex/domain/chat_media_rules.h"

#include <cstddef>
#include <cstdint>

int fuzzChatMedia(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)vardek::murvex::chatImagePixelSize(bytes);
    (void)vardek::murvex::decodeChatImage(bytes, vardek::murvex::kChatBubbleDecodeWidth);
    const QString name = vardek::murvex::chatSafeFileName(QString::fromUtf8(bytes.left(1024)));
    if (name.isEmpty() || name.toUtf8().size() > 200 || name.contains(QLatin1Char('/')) || name == u".." || name.startsWith(u'.')) {
        __builtin_trap();
    }
    (void)vardek::murvex::chatFileMayLaunch(name);
    if (const auto range = vardek::murvex::parseChatContentRange(bytes.left(256))) {
        if (range->first < 0 || range->first > range->last || (range->total && *range->total <= range->last)) {
            __builtin_trap();
        }
    }
    return 0;
}
