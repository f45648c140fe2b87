/*
 * Start-up and window helpers for the host's main window.
 */
#include "platform/host_startup.h"

#include "platform/media_engine.h"
#include "core/system/platform_services.h"

#include <QApplication>
#include <QMainWindow>

#include <stdexcept>

namespace vardek {

void initializePlatform(PlatformServices &services)
{
    // A missing application object or a non-widget one is refused. QApplication sets the locale,
    // which the engine's start then adjusts.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        throw std::logic_error("the platform starts after the application object");
    }
    services.get<ServiceRole::mediaEngine>()->start();
}

void raiseWindow(QMainWindow &window)
{
    // Clears only the minimised bit, so a maximised window comes back maximised.
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

void enforceMinimumContentSize(QMainWindow &window, QSize minimum)
{
    // Without a central widget nothing happens, so the content must be set first.
    if (QWidget *content = window.centralWidget()) {
        content->setMinimumSize(minimum);
    }
}

} // namespace vardek
