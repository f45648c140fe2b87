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
// message search, the delete dialog, and the administrator's Tutor draft. `only` limits them to
// the pictures whose names start with it.
int shootChatPageScenes(test::FakeProviderService &service, test::FakeChatService &chat, const QString &studentData,
                        const QString &adminData, const QString &only, const QDir &out);

} // namespace vardek::screenshots
