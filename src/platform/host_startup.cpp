#include "platform/host_startup.h"

#include "platform/media_engine.h"
#include "core/system/platform_services.h"

#include <QApplication>
#include <QMainWindow>

#include <malloc.h>

#include <stdexcept>

namespace vardek {

void prepareApplicationAttributes()
{
    // A threshold set by hand also keeps the heap's trim threshold where it is (128 kB): glibc
    // adjusts neither any more.
    mallopt(M_MMAP_THRESHOLD, int(kOwnPagesFromBytes));
}

void setUpApplication(QApplication &application)
{
    application.setOrganizationName(QStringLiteral("Halvora"));
    application.setApplicationName(QString::fromLatin1(kAppDisplayName));
    // The desktop entry "halvora-vardek.desktop": its icon and name in the task switcher.
    application.setDesktopFileName(QStringLiteral("halvora-vardek"));
    application.setQuitOnLastWindowClosed(true);
}

void initializePlatform(PlatformServices &services)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        throw std::logic_error("the platform starts after the application object");
    }
    services.get<ServiceRole::mediaEngine>()->start();
}

void setUpMainWindow(QMainWindow &window)
{
    window.setWindowTitle(QString::fromLatin1(kAppDisplayName));
    window.resize(1280, 800);
}

void raiseWindow(QMainWindow &window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

void enforceMinimumContentSize(QMainWindow &window, QSize minimum)
{
    if (QWidget *content = window.centralWidget()) {
        content->setMinimumSize(minimum);
    }
}

} // namespace vardek
