#pragma once

#include "support/fake_chat_service.h"
#include "support/fake_provider_service.h"

#include <QDir>
#include <QString>

namespace vardek::screenshots {

// The chat page's pictures at 1280 × 800 and 700 × 900 into `out`: the demo student's chat
// ("chat-student"), with the emoji popover open ("chat-emoji-popover") and with search hits
// ("chat-search-hits"), the administrator's chat with the Tutor's draft card ("chat-admin-draft")
// and an archived course's hidden chat ("chat-hidden"). `only` limits them by name prefix. Answers
// how many failed.
int shootChatPageScenes(test::FakeProviderService &service, const test::FakeUser &student, const test::FakeUser &admin,
                        const QString &studentData, const QString &adminData, const QString &only, const QDir &out);

} // namespace vardek::screenshots
