#pragma once

// The demo service's accounts and data. The demo passwords live here and nowhere else.

#include "support/fake_provider_service.h"

#include <QList>

namespace vardek::demo {

struct DemoAccount {
    QString label; // what the start-up banner calls the account
    test::FakeUser user;
};

// The demo accounts: one student and one administrator.
QList<DemoAccount> demoAccounts();

// Adds the demo accounts to the service, then every module's demo data.
void installDemoData(test::FakeProviderService &service);

} // namespace vardek::demo
