#pragma once

// The pictures of the grading pages (see grading_scenes.cpp).

#include "support/fake_provider_service.h"

#include <QDir>
#include <QString>

namespace vardek::screenshots {

// Signs in as the demo administrator and saves the attempt list, one attempt being graded and the
// submission list, the question library and a quiz's question list at 1280 × 800 and 700 × 900
// into `out`; answers how many pictures failed.
int shootGradingScenes(test::FakeProviderService &service, const test::FakeUser &administrator, const QString &appData,
                       const QDir &out);

} // namespace vardek::screenshots
