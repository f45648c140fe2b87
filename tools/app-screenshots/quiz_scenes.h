#pragma once

// The pictures of the quiz and assignment panes, each in a plain page of its own (see
// quiz_scenes.cpp).

#include "support/fake_provider_service.h"

#include <QDir>
#include <QString>

namespace vardek::screenshots {

// Signs in as the demo student and saves the quiz and assignment pictures at 1280 × 800 and
// 700 × 900 into `out`; answers how many pictures failed.
int shootQuizScenes(test::FakeProviderService &service, const QString &appData, const QDir &out);

} // namespace vardek::screenshots
