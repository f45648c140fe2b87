#pragma once

// A TestApp with the administrators' people endpoints, signed in as the administrator; for the
// screens' tests also the platform's fakes (file picker, URL launcher, …) for as long as it lives.

#include "features/auth/domain/auth_state.h"
#include "support/fake_platform_services.h"
#include "support/manual_clock.h"
#include "support/people_module.h"
#include "support/test_app.h"

#include <memory>

namespace vardek::test {

struct PeopleFixtureOptions {
    Clock *clock = nullptr;
    // The platform's fakes, for tests of screens and dialogs.
    bool platform = false;
};

struct PeopleFixture {
    using Options = PeopleFixtureOptions;

    PeopleFixture() : PeopleFixture(Options{}) {}
    explicit PeopleFixture(Options options)
        : platformServices(options.platform ? std::make_unique<FakePlatformServices>() : nullptr)
        , app(std::make_unique<TestApp>(TestApp::Options{.clock = options.clock}))
        , people(app->service.addModule<PeopleModule>())
    {
        app->storeSession(app->admin());
        app->authState();
    }

    FakeProviderService &service() { return app->service; }
    state::Container &container() { return *app->container; }
    FakePlatformServices &platform() { return *platformServices; }

    // Declared first, so it outlives the app.
    std::unique_ptr<FakePlatformServices> platformServices;
    std::unique_ptr<TestApp> app;
    PeopleModule &people;
};

} // namespace vardek::test
