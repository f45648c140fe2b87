/*
 * Builds a complete client against a fake service and takes it down without leaving work for the
 * next test. The constructor starts the service, creates the store and the client that uses it,
 * and hands those same objects to the container, so screens and test code share them. The
 * destructor drops the container first, then runs the event loop for a limited time until pending
 * work has let go of the client and the store.
 */
#include "support/admin_courses_module.h"
#include "support/test_app.h"

#include "app/shell_tab_pages.h"
#include "core/async/clock_provider.h"
#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/course_content_module.h"
#include "support/devices_module.h"
#include "support/notifications_module.h"
#include "support/enrollments_module.h"
#include "support/fake_device_info_source.h"
#include "support/search_module.h"
#include "support/questions_module.h"
#include "support/quizzes_module.h"
#include "support/assignments_module.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

namespace vardek::test {

TestApp::TestApp() : TestApp(Options{}) {}

TestApp::TestApp(Options options) : service(options.clock)
{
    // Without a listening service no test can run, so a failure ends the process at once. The
    // client's base address is read from the service only after this.
    if (!service.listen()) {
        qFatal("the fake provider service could not listen");
    }
    SecureStorage::Options storageOptions;
    storageOptions.clock = options.clock;
    storageOptions.appSupportDirectory = appData.path();
    storage = std::make_shared<SecureStorage>(keychain, storageOptions);

    ApiClient::Options apiOptions;
    // With another service's address the own fake still runs, and student(), admin() and
    // storeSession() keep working on that own one.
    apiOptions.baseUrl = options.serviceBaseUrl.isEmpty() ? service.apiBaseUrl() : options.serviceBaseUrl;
    apiOptions.clock = options.clock;
    api = std::make_shared<ApiClient>(storage, apiOptions);

    // Only this override turns a null clock into the system clock; the service, the store and the
    // client get the pointer as it was passed.
    container->overrideWithValue(clockProvider, options.clock ? options.clock : &Clock::system());
    container->overrideWithValue(secureStorageProvider, storage);
    container->overrideWithValue(apiClientProvider, api);
    // The shells show the program's screens, as in the app.
    app::useShellTabPages(*container);
    container->overrideWithValue(deviceInfoSourceProvider,
                                 std::shared_ptr<DeviceInfoSource>(std::make_shared<FakeDeviceInfoSource>(
                                     QStringLiteral("Test computer"))));

    // Endpoint families without data: each test adds what it reads.
    service.addModule<CatalogModule>();
    service.addModule<SearchModule>();
    service.addModule<EnrollmentsModule>();
    service.addModule<CourseContentModule>();
    service.addModule<AdminCoursesModule>();

    // Only the id is kept: student() looks the user up by it at each call, so a test changes the
    // service's own record.
    studentId_ = service
                     .addUser(FakeUser{.email = QStringLiteral("student@halvora.example"),
                                       .password = QStringLiteral("Student#2026"),
                                       .firstName = QStringLiteral("Amara"),
                                       .lastName = QStringLiteral("Okafor"),
                                       .roles = {QStringLiteral("Student")},
                                       .permissions = {QStringLiteral("courses.read")}})
                     .id;
    adminId_ = service
                   .addUser(FakeUser{.email = QStringLiteral("admin@halvora.example"),
                                     .password = QStringLiteral("Admin#Vardek2026"),
                                     .firstName = QStringLiteral("Jonas"),
                                     .lastName = QStringLiteral("Lindqvist"),
                                     .roles = {QStringLiteral("Administrator")},
                                     .permissions = {QStringLiteral("users.delete"), QStringLiteral("audit.read")}})
                   .id;
    service.addModule<NotificationsModule>();
    service.addModule<DevicesModule>();
    service.addModule<QuizzesModule>();
    service.addModule<AssignmentsModule>();
    service.addModule<QuestionsModule>();
}

TestApp::~TestApp()
{
    // The container's overrides hold the client and the store too, so it has to go before the
    // counts below can fall to 1 and 2.
    container.reset();
    // Work still under way (a chat-session exchange, a keychain write) holds the client and the
    // store; let it end here, while the clock and the service it uses still exist, instead of in
    // the next test.
    service.server().closeAllConnections();
    // Work that never lets go delays the end of a test by about five seconds; the destructor then
    // carries on regardless.
    QDeadlineTimer deadline(std::chrono::seconds(5));
    // Only this fixture (and the client, for the store) may hold them once the work has ended.
    while ((api.use_count() > 1 || storage.use_count() > 2) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // An object waiting in deleteLater() may still hold a reference, and processEvents() alone
        // need not delete it here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

FakeUser &TestApp::student()
{
    return *service.user(studentId_);
}

FakeUser &TestApp::admin()
{
    return *service.user(adminId_);
}

// Writes the tokens and the cached profile straight into the in-memory backend, past the
// SecureStorage. The session is issued by this fixture's service, so the user has to be one of its
// own.
IssuedSession TestApp::storeSession(const FakeUser &user)
{
    IssuedSession session = service.issueSession(user.id);
    keychain->entries().insert(QString::fromUtf8(keychain_keys::kAccessToken), session.accessToken);
    keychain->entries().insert(QString::fromUtf8(keychain_keys::kRefreshToken), session.refreshToken);
    keychain->entries().insert(QString::fromUtf8(keychain_keys::kCachedUser),
                               QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
    return session;
}

EnrollmentsModule &TestApp::enrollments()
{
    return *service.module<EnrollmentsModule>();
}

CourseContentModule &TestApp::courseContent()
{
    return *service.module<CourseContentModule>();
}

auth::AuthController &TestApp::auth()
{
    return state::notifierOf(*container, auth::authControllerProvider);
}

// Reads the provider again on every turn and returns the first value that is present and not
// loading. The value is tested before the deadline, so one that arrives in the last turn still
// counts. A restore that ends without a value shows up as AwaitTimeout after 20 seconds.
auth::AuthState TestApp::authState()
{
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (true) {
        const auto value = container->read(auth::authControllerProvider);
        if (!value.isLoading() && value.hasValue()) {
            return *value.valueOrNull();
        }
        if (deadline.hasExpired()) {
            throw AwaitTimeout();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

} // namespace vardek::test
