// Fuzz entry: the live-event stream's framing, fed in pieces whose sizes come from the input.

#include "features/murvex/data/murvex_event_source.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

int fuzzMurvexSse(const uint8_t *data, size_t size)
{
    using vardek::murvex::MurvexSseParser;
    MurvexSseParser parser([](const QJsonObject &) {});
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype piece = 1 + static_cast<unsigned char>(bytes.at(at)) % 64;
        if (parser.feed(bytes.mid(at, piece)) != MurvexSseParser::Failure::none) {
            return 0;
        }
        at += piece;
    }
    parser.finish();
    return 0;
}
