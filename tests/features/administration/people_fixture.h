#pragma once

// A TestApp with the administrators' people endpoints, signed in as the administrator.

#include "features/auth/domain/auth_state.h"
#include "support/manual_clock.h"
#include "support/people_module.h"
#include "support/test_app.h"

#include <memory>

namespace vardek::test {

struct PeopleFixture {
    explicit PeopleFixture(Clock *clock = nullptr)
        : app(std::make_unique<TestApp>(TestApp::Options{.clock = clock}))
        , people(app->service.addModule<PeopleModule>())
    {
    }

    void signInAdmin()
    {
        app->storeSession(app->admin());
        app->authState();
    }

    FakeProviderService &service() { return app->service; }
    state::Container &container() { return *app->container; }

    std::unique_ptr<TestApp> app;
    PeopleModule &people;
};

} // namespace vardek::test
