#pragma once

// The pictures of the Reports tab (see report_scenes.cpp).

#include "support/fake_provider_service.h"

#include <QDir>
#include <QString>

namespace vardek::screenshots {

// Signs in as the demo administrator and saves each report kind (tables at 1280 × 800, cards at
// 700 × 900; the enrolment report with its status mix and trend) and the finished export dialog
// into `out`; answers how many pictures failed.
int shootReportScenes(test::FakeProviderService &service, const test::FakeUser &administrator, const QString &appData,
                      const QDir &out);

} // namespace vardek::screenshots
