// Fuzz entry: the live-event stream's framing, fed in pieces whose sizes come from the input, and
// the message record an event carries, read as the chat page and the chat alerts read it.

#include "features/murvex/data/murvex_event_source.h"
#include "features/murvex/domain/murvex_message.h"
#include "targets/fuzz_input.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <exception>

int fuzzMurvexSse(const uint8_t *data, size_t size)
{
    using vardek::murvex::MurvexMessage;
    using vardek::murvex::MurvexSseParser;
    MurvexSseParser parser([](const QJsonObject &event) {
        VARDEK_FUZZ_CHECK(event.value(u"event").isString());
        const QJsonValue payload = event.value(u"data");
        if (payload.isObject() && payload.toObject().value(u"message").isObject()) {
            try {
                (void)MurvexMessage::fromJson(payload.toObject().value(u"message").toObject());
            } catch (const std::exception &) {
            }
        }
    });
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
