#pragma once

// A scene's own run of the app over the shared demo service.

#include <QString>

#include <memory>

namespace vardek {
namespace state {
class Container;
}
namespace test {
class FakeProviderService;
}
} // namespace vardek

namespace vardek::screenshots {

// A container of its own: a fresh keychain (a new computer to the service), the app's files in
// appData and the demo computer's name. Scenes add their own overrides before the first read.
std::unique_ptr<state::Container> sceneContainer(test::FakeProviderService &service, const QString &appData);

// Signs in through the app's own controller; false, with the reason on sceneErrors(), when the
// service refuses.
bool signInForScene(state::Container &container, const QString &email, const QString &password);

// Whether `--only PREFIX` (empty: every picture) can want the pictures whose names start with
// `name`.
inline bool pictureWanted(const QString &only, const QString &name)
{
    return only.isEmpty() || name.startsWith(only) || only.startsWith(name);
}

} // namespace vardek::screenshots
