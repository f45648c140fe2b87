#pragma once

// A provider container wired to the fakes, as the tests of features and screens need it: the
// fake provider service on loopback, an in-memory keychain, a temporary application-data folder
// and a fixed computer name. Two users exist: a student and an administrator.

#include "core/network/api_client.h"
#include "core/state/providers.h"
#include "core/storage/secure_storage.h"
#include "support/fake_provider_service.h"
#include "support/memory_keychain.h"

#include <QTemporaryDir>

#include <memory>

namespace vardek::auth {
class AuthController;
struct AuthState;
} // namespace vardek::auth

namespace vardek::test {

class ManualClock;
class EnrollmentsModule;
class CourseContentModule;

class TestApp {
public:
    struct Options {
        // Time of the service and of the client's keychain limits; the system clock when null.
        Clock *clock = nullptr;
        // The service the client talks to (its "/api/v1" base); this app's own fake when empty
        // (a child process of a test talks to its parent's).
        QUrl serviceBaseUrl;
    };

    TestApp();
    explicit TestApp(Options options);
    ~TestApp();

    FakeProviderService service;
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    QTemporaryDir appData;
    std::shared_ptr<SecureStorage> storage;
    std::shared_ptr<ApiClient> api;
    // Declared last: destroyed first, while everything it refers to still exists.
    std::unique_ptr<state::Container> container = std::make_unique<state::Container>();

    FakeUser &student();
    FakeUser &admin();

    // The endpoint families installed on the service (empty until a test fills them).
    EnrollmentsModule &enrollments();
    CourseContentModule &courseContent();

    // Puts a signed-in session of the user in the keychain, as an earlier run would have left it.
    IssuedSession storeSession(const FakeUser &user);

    auth::AuthController &auth();
    // The session owner's state once its restore has finished (waits for it).
    auth::AuthState authState();

private:
    QString studentId_;
    QString adminId_;
};

} // namespace vardek::test
