#pragma once

// The demo chat's media: photos (a tiny one and a 6000 × 4000 one, drawn at start-up), the
// lesson player's short video with a poster, a voice note, and files (PDF, DOCX, ZIP and a shell
// script), stored in the fake chat service and posted as messages of one group.

#include <QDateTime>
#include <QString>

namespace vardek::test {
class FakeChatService;
}

namespace vardek::demo {

void seedDemoChatMedia(test::FakeChatService &chat, const QString &groupId, const QDateTime &at);

} // namespace vardek::demo
