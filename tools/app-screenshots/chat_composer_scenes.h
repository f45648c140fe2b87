#pragma once

// The pictures of the chat composer with files on their way and with a voice note being
// recorded (see chat_composer_scenes.cpp).

#include "support/fake_chat_service.h"
#include "support/fake_provider_service.h"

#include <QDir>
#include <QString>

namespace vardek::screenshots {

// Signs in as the demo student, opens a course chat and saves "chat-composer-uploads" and
// "chat-composer-recording" at 1280 × 800 and 700 × 900 into `out`; answers how many failed.
int shootChatComposerScenes(test::FakeProviderService &service, test::FakeChatService &chat, const QString &appData,
                            const QDir &out);

} // namespace vardek::screenshots
