// halvora-vardek: the desktop program. It owns the application object and the main window: it
// takes the steps that need Qt Widgets alone (the allocator, the names, the lock of the
// application-support folder), shows the window and, once its first frame is on screen, loads the
// application library (vardek_app), which installs the platform services and the host's method
// channels, puts its root view in the window and runs the event loop (app/program.h).
//
// The first frame is what the library's first page (the splash, its logo not yet faded in) shows:
// the window in the surface colour. Loading the library and the libraries it needs (Qt Network,
// SQL, SVG, the keychain…) took a third of the time to that frame; it now comes after it.

#include "app/program.h"
#include "core/theme/app_colors.h"
#include "platform/first_frame_report.h"
#include "platform/launch_steps.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QPalette>

#include <cstdio>
#include <memory>

#include <dlfcn.h>

namespace {

// The window's first frame: the surface colour, as the library's splash starts.
void paintFirstFrame(QMainWindow &window)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, vardek::AppColors::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.show();
    // Until the frame is on screen (or, for a window that paints nothing, started hidden or
    // minimised, two seconds): the event loop itself runs in the library.
    // (A frame that comes after the wait still finds its flag.)
    const auto painted = std::make_shared<bool>(false);
    vardek::onFirstFrame(window, [painted] { *painted = true; });
    const QDeadlineTimer deadline(2000);
    while (!*painted && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

// The library beside the program (the build keeps them in one folder, its run path names it).
VardekRunProgramEntry loadLibrary()
{
    void *library = ::dlopen("libvardek_app.so", RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        std::fprintf(stderr, "halvora-vardek: the application library could not be loaded: %s\n", ::dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<VardekRunProgramEntry>(::dlsym(library, kRunProgramEntry));
    if (!entry) {
        std::fprintf(stderr, "halvora-vardek: the application library has no entry: %s\n", ::dlerror());
    }
    return entry;
}

} // namespace

int main(int argc, char *argv[])
{
    vardek::launch::prepareAllocator();
    QApplication application(argc, argv);
    vardek::launch::nameApplication(application);

    // One writer of the app's files: a second launch on the same folder shows no window; the
    // library asks the running program to come forward.
    const QString folder = vardek::launch::applicationSupportFolder();
    int lockFd = -1;
    const vardek::launch::InstanceLock lock = vardek::launch::takeInstanceLock(folder, lockFd);

    QMainWindow window;
    vardek::launch::frameMainWindow(window);
    if (lock != vardek::launch::InstanceLock::heldElsewhere) {
        // Opt-in, for the start-up benchmark; costs nothing when not asked for.
        vardek::reportFirstFrameWhenAsked(window);
        paintFirstFrame(window);
    }
    const VardekRunProgramEntry run = loadLibrary();
    if (!run) {
        return 1;
    }
    const vardek::ProgramLaunch launch{&application, &window, &folder, lock, lockFd};
    return run(&launch);
}
