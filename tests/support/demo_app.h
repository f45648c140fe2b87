#pragma once

// The program as a user meets it, for end-to-end tests: the demo service with the demo data on
// loopback (the older site under the loopback names this server answers to, so video embeds and
// the older PDFs load), the platform services as fakes (a file picker and a share sheet the test
// answers, application folders of its own), an in-memory keychain, and the root view offscreen in
// a main window set up as the program sets up its own (pages pushed over the window and dialogs
// are the window's, not the root view's).
// The keychain and the application folders outlive a restart: `restart` ends one run of the
// program (its view and its container, flushing what it keeps on disk) and starts the next.
//
//     DemoApp demo;
//     demo.start();
//     demo.signIn(demo.student());
//     demo.router().push("/courses/course-001");

#include "app/vardek_app.h"
#include "core/state/container.h"
#include "features/course_content/domain/embed_player_policy.h"
#include "support/demo_data.h"
#include "support/fake_platform_services.h"
#include "support/fake_provider_service.h"
#include "support/memory_keychain.h"

#include <QMainWindow>
#include <QSize>
#include <QTemporaryDir>

#include <memory>

namespace vardek {
class Router;
}

namespace vardek::test {

class DemoApp {
public:
    DemoApp();
    ~DemoApp();

    FakeProviderService service;
    FakePlatformServices platform;
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    // The run's cache folder (network images), kept over a restart like the real one.
    QTemporaryDir caches;

    // The demo accounts.
    FakeUser student() const;
    FakeUser administrator() const;
    // The older site as the demo lessons name it.
    course_content::LegacySite legacySite();

    // One run of the program: a container with the overrides of a real run on this machine, and
    // the root view shown at `size`.
    void start(QSize size = {1280, 800});
    // Ends the run (the view, then the container: the draft stores write what they hold) and
    // starts the next one at the same size.
    void restart();
    void stop();

    // The root view, the main window's central widget, which shows the router's pages.
    app::VardekApp &view() { return *view_; }
    // The window, under which pages pushed over it (the quiz attempt page) and dialogs live.
    QMainWindow &window() { return *window_; }
    state::Container &container() { return *container_; }
    Router &router();
    QString location();

    // Signs in through the session owner and waits for the home page.
    bool signIn(const FakeUser &user);

private:
    QSize size_;
    std::unique_ptr<state::Container> container_;
    std::unique_ptr<QMainWindow> window_;
    app::VardekApp *view_ = nullptr;
};

} // namespace vardek::test
