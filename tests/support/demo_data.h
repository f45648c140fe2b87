#pragma once

// The demo service's accounts and data. The demo passwords live here and nowhere else.

#include "support/fake_provider_service.h"
#include "support/legacy_site_module.h"

#include <QList>

namespace vardek::demo {

struct DemoAccount {
    QString label; // what the start-up banner calls the account
    test::FakeUser user;
};

// The demo accounts: one student and one administrator.
QList<DemoAccount> demoAccounts();

struct DemoOptions {
    // The older site the demo lessons name (the build's configuration by default).
    test::LegacySiteHosts legacySite = test::LegacySiteHosts::configured();
};

// Adds the demo accounts to the service, then every module's demo data.
void installDemoData(test::FakeProviderService &service, const DemoOptions &options = {});

} // namespace vardek::demo
