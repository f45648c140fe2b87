// Fuzz entry: the bytes of a voice note or audio attachment (WAV or MP4) read for its picture.

#include "features/murvex/domain/voice_shape.h"

#include <cstddef>
#include <cstdint>

int fuzzVoiceShape(const uint8_t *data, size_t size)
{
    (void)vardek::murvex::voiceShapeFromBytes(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
