/*
 * Gives a scene its own run of the app against the shared demo service. sceneContainer() comes
 * first and puts the demo overrides into a new container; signInForScene() then logs in through
 * that container and blocks until the login has ended.
 */
#include "scene_session.h"

#include "core/state/container.h"
#include "features/auth/application/auth_controller.h"
#include "scene_capture.h"
#include "support/await.h"
#include "support/demo_client.h"
#include "support/fake_provider_service.h"
#include "support/memory_keychain.h"

#include <exception>

namespace vardek::screenshots {

std::unique_ptr<state::Container> sceneContainer(test::FakeProviderService &service, const QString &appData)
{
    auto container = std::make_unique<state::Container>();
    test::overrideDemoClient(*container, service, std::make_shared<test::MemoryKeychainBackend>(), appData);
    return container;
}

bool signInForScene(state::Container &container, const QString &email, const QString &password)
{
    try {
        // A failed login comes out of the wait as an exception, which turns into false.
        test::await(state::notifierOf(container, auth::authControllerProvider).login(email, password));
        return true;
    } catch (const std::exception &error) {
        sceneErrors() << "app-screenshots: signing in as " << email << " failed: " << error.what() << '\n';
        return false;
    }
}

} // namespace vardek::screenshots
