#include "app/program.h"

#include "app/entry.h"
#include "core/widgets/base/motion.h"
#include "platform/desktop_motion_settings.h"
#include "platform/first_frame_hold.h"
#include "platform/host_session.h"
#include "platform/host_startup.h"
#include "platform/single_instance.h"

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

    const HostSession session;

    QObject::connect(instance.get(), &SingleInstance::raiseRequested, &window, [&window] { raiseWindow(window); });
    app::start(window);
    enforceMinimumContentSize(window);
    const int code = application.exec();
    // The root view and the windows it opened go while the platform they use is still installed
    // (the program's window itself outlives this call).
    delete window.takeCentralWidget();
    for (QWidget *child : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            delete child;
        }
    }
    return code;
}

} // namespace vardek

extern "C" Q_DECL_EXPORT int vardek_run_program(const vardek::ProgramLaunch *launch)
{
    return vardek::runProgram(*launch);
}
