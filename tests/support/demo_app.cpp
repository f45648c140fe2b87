/*
 * Runs the program against an in-process demo service, so a test can start it, sign in, restart it
 * and inspect its router. The constructor brings up the service and its data once; each start
 * builds a fresh container and window on top, and stop tears both down while the service, keychain
 * and folders stay. Waiting is done by pumping the Qt event loop on the calling thread, so a
 * QCoreApplication must exist. Reading the router or signing in needs a start first, because the
 * view pointer is null outside a run.
 */
#include "support/demo_client.h"
#include "support/demo_app.h"

#include "app/entry.h"
#include "app/shell_tab_pages.h"
#include "core/device/device_providers.h"
#include "core/images/image_providers.h"
#include "core/network/network_providers.h"
#include "core/router/router.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/application/embed_document_cache.h"
#include "features/course_content/application/plain_http_get.h"
#include "support/await.h"
#include "platform/host_startup.h"
#include "support/fake_device_info_source.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vardek::test {

namespace {

// Takes the first demo account whose administrator flag matches, or a default-constructed user
// when none does.
FakeUser demoUser(bool administrator)
{
    for (const demo::DemoAccount &account : demo::demoAccounts()) {
        if (account.user.isAdministrator() == administrator) {
            return account.user;
        }
    }
    return {};
}

} // namespace

DemoApp::DemoApp()
{
    // Listening comes first because the demo data and the older site's addresses are both built
    // from the server's base URL.
    if (!service.listen()) {
        qFatal("the demo service could not listen");
    }
    demo::installDemoData(service, demo::DemoOptions{.legacySite = LegacySiteHosts::loopback(service.server().baseUrl())});
    const course_content::LegacySite site = legacySite();
    // This cache is set through a free function, not held by the container, so it spans restarts
    // until the destructor clears it.
    course_content::setHotlinkedEmbedDocumentCache(std::make_shared<course_content::EmbedDocumentCache>(
        Clock::system(), std::make_shared<course_content::NetworkPlainHttpGet>(Clock::system(), site), site));
}

DemoApp::~DemoApp()
{
    stop();
    service.server().closeAllConnections();
    course_content::setHotlinkedEmbedDocumentCache(nullptr);
}

FakeUser DemoApp::student() const
{
    return demoUser(false);
}

FakeUser DemoApp::administrator() const
{
    return demoUser(true);
}

course_content::LegacySite DemoApp::legacySite()
{
    const LegacySiteHosts hosts = LegacySiteHosts::loopback(service.server().baseUrl());
    QUrl root = hosts.origin;
    root.setPath(QStringLiteral("/"));
    return course_content::LegacySite{.root = root, .videoHost = hosts.videoHost, .pdfHost = hosts.pdfHost};
}

void DemoApp::start(QSize size)
{
    size_ = size;
    container_ = std::make_unique<state::Container>();
    // The overrides go in before the tab pages and the view are set up, so both work on a
    // container that already has them.
    overrideDemoClient(*container_, service, keychain, platform.directories->applicationSupport());
    container_->overrideWithValue(course_content::legacySiteProvider, legacySite());
    container_->overrideWithValue(imageCacheProvider,
                                  std::make_shared<ImageCache>(ImageCacheConfig{.directory = caches.filePath("images")}));
    app::useShellTabPages(*container_);

    // As the program's host does it: the window, the root view as its content, its minimum size.
    window_ = std::make_unique<QMainWindow>();
    launch::frameMainWindow(*window_);
    app::start(*window_, *container_);
    enforceMinimumContentSize(*window_);
    view_ = qobject_cast<app::VardekApp *>(window_->centralWidget());
    window_->resize(size);
    window_->show();
}

void DemoApp::stop()
{
    // The window goes before the container its view was started with; view_ is only a borrowed
    // pointer into that window.
    window_.reset();
    view_ = nullptr;
    container_.reset();
    // Deleted pages and the stores' last writes finish before the next run starts.
    QDeadlineTimer deadline(std::chrono::milliseconds(500));
    // Posted deletions are sent explicitly because processEvents alone leaves them pending. The
    // loop runs the full 500 ms, even if nothing was started.
    while (!deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void DemoApp::restart()
{
    stop();
    start(size_);
}

Router &DemoApp::router()
{
    return view_->router();
}

QString DemoApp::location()
{
    return view_->router().currentLocation().toString();
}

bool DemoApp::signIn(const FakeUser &user)
{
    // One 20-second budget covers both page waits: if the login page takes 15 seconds, at most 5
    // remain for login and home.
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (router().currentLocation().path != QLatin1String("/login") && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    try {
        await(state::notifierOf(*container_, auth::authControllerProvider).login(user.email, user.password));
    } catch (const std::exception &error) {
        qWarning("signing in as %s failed: %s", qPrintable(user.email), error.what());
        return false;
    }
    while (router().currentLocation().path != QLatin1String("/home")) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace vardek::test
