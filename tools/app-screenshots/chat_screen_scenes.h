#pragma once

#include "support/fake_provider_service.h"

#include <QDir>
#include <QString>

namespace vardek::screenshots {

// The administrator's chat pictures at 1280 × 800 and 700 × 900 into `out`: the chat with the
// Tutor's draft card ("chat-admin-draft") and an archived course's hidden chat ("chat-hidden").
// `only` limits them by name prefix. Answers how many failed.
int shootChatScreenScenes(test::FakeProviderService &service, const test::FakeUser &admin, const QString &adminData,
                          const QString &only, const QDir &out);

} // namespace vardek::screenshots
