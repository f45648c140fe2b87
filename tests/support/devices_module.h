#pragma once

// GET "/devices/me" of the fake provider service: the caller's registered devices from the
// service's device registry (the "/auth" family registers them at sign-in), oldest first, the
// caller's own device marked "isCurrent".
//
//     service.addModule<DevicesModule>();

#include "support/fake_provider_service.h"

namespace vardek::test {

class DevicesModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    // A phone registered to the demo student earlier, so that the student's desktop sign-in makes
    // two devices (the student's limit).
    void seedDemoData(FakeProviderService &service) override;
};

} // namespace vardek::test
