#include "app/program.h"

#include "app/entry.h"
#include "core/system/desktop_notifier.h"
#include "core/widgets/base/motion.h"
#include "platform/desktop_motion_settings.h"
#include "platform/app_directories.h"
#include "platform/first_frame_hold.h"
#include "platform/host_startup.h"
#include "platform/linux_platform_services.h"
#include "platform/notification_channel.h"
#include "platform/single_instance.h"
#include "platform/visual_editor_keyboard.h"

#include <QApplication>
#include <QMainWindow>

namespace vardek {

int runProgram(const ProgramLaunch &launch)
{
    QApplication &application = *launch.application;
    QMainWindow &window = *launch.window;
    // One writer of the app's files: a second launch on the same folder shows the running program
    // and goes.
    const auto instance = SingleInstance::adopt(*launch.folder, launch.lock, launch.lockFd);
    if (instance->role() == SingleInstance::Role::handedOver) {
        return 0;
    }
    // Work the root view's first frame does not need (the media engine, the keychain, the first
    // request, the single instance's socket) waits until that frame is on screen.
    holdUntilPainted(window);
    setDesktopMotionReader(readDesktopMotionInBackground());

    // The library reads these from its first step on.
    const auto services = createLinuxPlatformServices();
    const ScopedPlatformServices installed(*services);
    serveNotificationChannel(services->channels(), services->get<ServiceRole::desktopNotifications>());
    VisualEditorKeyboard keyboard;
    keyboard.install(services->channels());
    initializePlatform(*services);

    QObject::connect(instance.get(), &SingleInstance::raiseRequested, &window, [&window] { raiseWindow(window); });
    app::start(window);
    enforceMinimumContentSize(window);
    return application.exec();
}

} // namespace vardek

extern "C" Q_DECL_EXPORT int vardek_run_program(const vardek::ProgramLaunch *launch)
{
    return vardek::runProgram(*launch);
}
