/*
 * Starts a TestApp, adds the reports module to its fake service and stores the administrator's
 * session, so a test body starts signed in. Tests steer answers through the module, count requests
 * through the service, and reach the repository through the app's container.
 */
#pragma once

// A TestApp with the report endpoints, signed in as the administrator.

#include "core/async/clock_provider.h"
#include "features/auth/domain/auth_state.h"
#include "features/administration/reports/application/admin_reports_providers.h"
#include "support/manual_clock.h"
#include "support/reports_module.h"
#include "support/test_app.h"

#include <memory>

namespace vardek::test {

struct ReportsFixture {
    explicit ReportsFixture(Clock *clock = nullptr)
        : app(std::make_unique<TestApp>(TestApp::Options{.clock = clock}))
        , reports(app->service.addModule<ReportsModule>())
    {
        app->storeSession(app->admin());
        app->authState();
    }

    FakeProviderService &service() { return app->service; }
    state::Container &container() { return *app->container; }
    std::shared_ptr<admin_reports::AdminReportsRepository> repository()
    {
        return container().read(admin_reports::adminReportsRepositoryProvider);
    }

    // Declared before reports, whose initialiser already goes through app->service.
    std::unique_ptr<TestApp> app;
    ReportsModule &reports;
};

} // namespace vardek::test
