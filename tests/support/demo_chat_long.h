#pragma once

// A long demo chat: `count` messages over the months before a group's existing history (texts,
// mentions of classmates, "@all", links, emoji, replies, edits, deletions, the Tutor's answers and
// some reactions), deterministic, oldest first, so that a chat of 10,000 messages can be scrolled
// back to its start.

#include <QString>

namespace vardek::test {
class ChatProviderModule;
class FakeChatService;
} // namespace vardek::test

namespace vardek::demo {

void seedLongDemoChat(test::FakeChatService &chat, test::ChatProviderModule &provider, const QString &groupId, int count);

} // namespace vardek::demo
