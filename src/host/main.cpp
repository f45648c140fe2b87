// halvora-vardek: the desktop program. It owns the application object, the platform services,
// the host's method channels and the main window, and hands the window to the application
// library, which does everything else.

#include "app/entry.h"
#include "core/system/desktop_notifier.h"
#include "core/widgets/base/motion.h"
#include "platform/desktop_motion_settings.h"
#include "platform/app_directories.h"
#include "platform/first_frame_hold.h"
#include "platform/first_frame_report.h"
#include "platform/host_startup.h"
#include "platform/linux_platform_services.h"
#include "platform/notification_channel.h"
#include "platform/single_instance.h"
#include "platform/visual_editor_keyboard.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    vardek::prepareApplicationAttributes();
    QApplication application(argc, argv);
    vardek::setUpApplication(application);
    vardek::setDesktopMotionReader(vardek::readDesktopMotionInBackground());

    // The library reads these from its first step on.
    const auto services = vardek::createLinuxPlatformServices();
    // One writer of the app's files: a second launch on the same folder shows the running
    // program and goes.
    const auto instance =
        vardek::SingleInstance::claim(services->get<vardek::ServiceRole::appDirectories>()->applicationSupport());
    if (instance->role() == vardek::SingleInstance::Role::handedOver) {
        return 0;
    }
    const vardek::ScopedPlatformServices installed(*services);
    vardek::serveNotificationChannel(services->channels(),
                                     services->get<vardek::ServiceRole::desktopNotifications>());
    vardek::VisualEditorKeyboard keyboard;
    keyboard.install(services->channels());
    // Work the first frame does not need (the media engine, the keychain, the first request)
    // waits until the window's first frame is on screen.
    QMainWindow window;
    vardek::holdUntilPainted(window);
    vardek::initializePlatform(*services);

    vardek::setUpMainWindow(window);
    QObject::connect(instance.get(), &vardek::SingleInstance::raiseRequested, &window,
                     [&window] { vardek::raiseWindow(window); });
    vardek::app::start(window);
    vardek::enforceMinimumContentSize(window);
    // Opt-in, for the start-up benchmark; costs nothing when not asked for.
    vardek::reportFirstFrameWhenAsked(window);
    window.show();
    return application.exec();
}
