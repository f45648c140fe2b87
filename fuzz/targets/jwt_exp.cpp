// Fuzz entry: the expiry of a chat access token ("exp" of a base64url JSON middle part).

#include "core/network/murvex_client.h"

#include <cstddef>
#include <cstdint>

int fuzzJwtExp(const uint8_t *data, size_t size)
{
    (void)vardek::MurvexClient::tokenExpiry(
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
