#pragma once

// What a run of the app on the demo computer has over a fake service: its keychain's storage
// with the app's files in a folder of the caller's, the service's client and the computer's name
// ("Demo computer"). Overrides of the caller's own go on the same container, before its first read.

#include <QString>

#include <memory>

namespace vardek {
class KeychainBackend;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::test {

class FakeProviderService;

void overrideDemoClient(state::Container &container, const FakeProviderService &service,
                        std::shared_ptr<KeychainBackend> keychain, const QString &appSupportDirectory);

} // namespace vardek::test
