#pragma once

// The pictures of the people pages (see people_scenes.cpp).

#include "support/fake_provider_service.h"

#include <QDir>
#include <QString>

namespace vardek::screenshots {

// Signs in as the demo administrator and saves the users table, the user form, the user
// workspace's three tabs, a course roster, the enrol and expiry dialogs and the devices page at
// 1280 × 800 and 700 × 900 into `out`; answers how many pictures failed.
int shootPeopleScenes(test::FakeProviderService &service, const test::FakeUser &administrator, const QString &appData,
                      const QDir &out);

} // namespace vardek::screenshots
