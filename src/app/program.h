#pragma once

// The program's run once its window is on screen. The program (src/host) takes the steps that need
// Qt Widgets alone (platform/launch_steps.h: the allocator, the names, the folder's lock, the
// window and its first frame), then loads this library and calls its entry, which takes the rest
// of the host's steps (platform/host_startup.h) and runs the event loop.

#include "platform/launch_steps.h"

class QApplication;
class QMainWindow;
class QString;

namespace vardek {

// What the program hands the library: the application object, its main window (shown, its first
// frame painted), the application-support folder and the result of taking its lock (with the
// held lock's descriptor).
struct ProgramLaunch {
    QApplication *application = nullptr;
    QMainWindow *window = nullptr;
    const QString *folder = nullptr;
    launch::InstanceLock lock = launch::InstanceLock::failed;
    int lockFd = -1;
};

// Installs the platform services and the host's channels, starts the library's root view in the
// window and runs the event loop; returns its exit code. With the lock held elsewhere it asks the
// running program to come forward and returns 0 without starting anything.
int runProgram(const ProgramLaunch &launch);

} // namespace vardek

// The symbol the program looks up once it has loaded the library.
using VardekRunProgramEntry = int (*)(const vardek::ProgramLaunch *);
inline constexpr char kRunProgramEntry[] = "vardek_run_program";
