#pragma once

// The demo chat's media: photos (a tiny one and a 6000 × 4000 one, drawn at start-up), the
// lesson player's short video with a poster, two voice notes encoded by the voice library as the
// app records them and a WAV tone, and files (PDF, DOCX, ZIP and a shell script), stored in the
// fake chat service and posted as messages of one group.

#include <QDateTime>
#include <QString>

namespace vardek::test {
class FakeChatService;
}

namespace vardek::demo {

void seedDemoChatMedia(test::FakeChatService &chat, const QString &groupId, const QDateTime &at);

} // namespace vardek::demo
