// Fuzz entry: a chat message's text (UTF-8) cut into mention, link, emoji and plain runs.

#include "features/murvex/domain/chat_text_spans.h"

#include <cstddef>
#include <cstdint>

int fuzzChatTextSpans(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)vardek::murvex::chatContentSpans(text, QStringLiteral("viewer"));
    return 0;
}
