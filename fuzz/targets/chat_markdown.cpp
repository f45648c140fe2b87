// Fuzz entry: a chat message's text (UTF-8) judged emoji-only, cut into emoji clusters and
// prepared as Markdown source.

#include "features/murvex/domain/chat_markdown_rules.h"

#include <cstddef>
#include <cstdint>

int fuzzChatMarkdown(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)vardek::murvex::chatTextIsEmojiOnly(text);
    (void)vardek::murvex::chatEmojiClusters(text);
    (void)vardek::murvex::chatMarkdownSource(text);
    return 0;
}
