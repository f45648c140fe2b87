#pragma once

// The demo service's course chats: each chat course of the demo student has the student, a
// classmate, staff, the administrator and the Tutor, with a week of replies, mentions, staff
// "@all", edits, deletions and reactions. The student's first chat course ("course-002") holds
// about 300 messages over six weeks with every kind of body (links, right-to-left text, emoji
// alone, the Tutor's Markdown), a Tutor draft that only staff see, and the demo media. The first
// archived course keeps a chat group, so its chat shows as hidden. The chats are live: staff type and then answer each post
// of a student, the Tutor thinks and then answers (in one course as a draft awaiting approval), and
// 20 s after the demo student's live stream opens, staff mention them. The chat of course-004
// goes back 10,000 messages.

#include "support/fake_chat_service.h"

namespace vardek::demo {

void installDemoChat(test::FakeProviderService &service, test::FakeChatService &chat);

} // namespace vardek::demo
