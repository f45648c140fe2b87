#include "scene_session.h"

#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/state/container.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "scene_capture.h"
#include "support/await.h"
#include "support/fake_device_info_source.h"
#include "support/fake_provider_service.h"
#include "support/memory_keychain.h"

#include <exception>

namespace vardek::screenshots {

std::unique_ptr<state::Container> sceneContainer(test::FakeProviderService &service, const QString &appData)
{
    auto keychain = std::make_shared<test::MemoryKeychainBackend>();
    SecureStorage::Options storageOptions;
    storageOptions.appSupportDirectory = appData;
    auto storage = std::make_shared<SecureStorage>(keychain, storageOptions);
    ApiClient::Options apiOptions;
    apiOptions.baseUrl = service.apiBaseUrl();
    auto api = std::make_shared<ApiClient>(storage, apiOptions);
    auto container = std::make_unique<state::Container>();
    container->overrideWithValue(secureStorageProvider, storage);
    container->overrideWithValue(apiClientProvider, api);
    container->overrideWithValue(deviceInfoSourceProvider,
                                 std::shared_ptr<DeviceInfoSource>(
                                     std::make_shared<test::FakeDeviceInfoSource>(QStringLiteral("Demo computer"))));
    return container;
}

bool signInForScene(state::Container &container, const QString &email, const QString &password)
{
    try {
        test::await(state::notifierOf(container, auth::authControllerProvider).login(email, password));
        return true;
    } catch (const std::exception &error) {
        sceneErrors() << "app-screenshots: signing in as " << email << " failed: " << error.what() << '\n';
        return false;
    }
}

} // namespace vardek::screenshots
