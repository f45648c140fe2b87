#pragma once

// How a chat message's text is prepared for display: whether it is emoji only (shown as one line
// of large emoji), its emoji clusters, the Markdown source of an assistant message (every line
// break the author typed between two ordinary lines becomes a hard break; lists, headings, quotes,
// fences and blank lines keep their meaning), kept in one bounded cache for the whole program, and
// the text an image of that Markdown shows instead of loading anything.

#include <QString>
#include <QStringList>

namespace vardek::murvex {

bool chatTextIsEmojiOnly(const QString &text);
// The clusters that are emoji, in order (white space and other text left out).
QStringList chatEmojiClusters(const QString &text);

// The prepared source, from the cache when it holds the text.
QString chatMarkdownSource(const QString &text);
// Entries kept at most (the oldest goes first).
inline constexpr qsizetype kChatMarkdownCacheLimit = 201;
qsizetype chatMarkdownCacheSize();
bool chatMarkdownCacheHolds(const QString &text);

// An image is never loaded: its alternative text, else its title, trimmed, else "Image".
QString chatMarkdownImageText(const QString &alt, const QString &title);

} // namespace vardek::murvex

namespace vardek::murvex {

// The form a message text takes: a line of large emoji, Markdown (assistant text without a
// mention), or plain text with mentions and links.
enum class ChatTextForm { emojiLine, markdown, plain };
ChatTextForm chatTextForm(const QString &text, bool markdown);

} // namespace vardek::murvex
