/*
 * Points the app's providers at a fake service: one secure storage over the caller's keychain and
 * folder, a client aimed at the service's base address, and a fixed computer name. The storage is
 * built first because the client is constructed with it.
 */
#include "support/demo_client.h"

#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/state/container.h"
#include "core/storage/storage_providers.h"
#include "support/fake_device_info_source.h"
#include "support/fake_provider_service.h"

namespace vardek::test {

void overrideDemoClient(state::Container &container, const FakeProviderService &service,
                        std::shared_ptr<KeychainBackend> keychain, const QString &appSupportDirectory)
{
    SecureStorage::Options storageOptions;
    storageOptions.appSupportDirectory = appSupportDirectory;
    auto storage = std::make_shared<SecureStorage>(std::move(keychain), storageOptions);
    ApiClient::Options apiOptions;
    apiOptions.baseUrl = service.apiBaseUrl();
    container.overrideWithValue(secureStorageProvider, storage);
    // The client gets the same storage object as the provider above, so both work on one keychain
    // and one folder.
    container.overrideWithValue(apiClientProvider, std::make_shared<ApiClient>(storage, apiOptions));
    container.overrideWithValue(deviceInfoSourceProvider, std::shared_ptr<DeviceInfoSource>(
                                                              std::make_shared<FakeDeviceInfoSource>(QStringLiteral("Demo computer"))));
}

} // namespace vardek::test
