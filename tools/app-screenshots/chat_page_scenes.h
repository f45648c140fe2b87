#pragma once

#include <QDir>
#include <QString>

namespace vardek::test {
class FakeChatService;
class FakeProviderService;
} // namespace vardek::test

namespace vardek::screenshots {

// The course chat page as the demo student sees it (photos, voice notes, files, replies,
// reactions, the day chip and the unread divider), the mention menu, the emoji popover, the
// message search and the delete dialog. `only` limits them to the pictures whose names start
// with it.
int shootChatPageScenes(test::FakeProviderService &service, test::FakeChatService &chat, const QString &studentData,
                        const QString &only, const QDir &out);

} // namespace vardek::screenshots
