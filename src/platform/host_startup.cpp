#include "platform/host_startup.h"

#include "platform/first_frame_report.h"
#include "platform/media_engine.h"
#include "platform/platform_services.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace vardek {

void prepareApplicationAttributes()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void setUpApplication(QApplication &application)
{
    application.setOrganizationName(QStringLiteral("Halvora"));
    application.setApplicationName(QString::fromLatin1(kAppDisplayName));
    // The desktop entry "halvora-vardek.desktop": its icon and name in the task switcher.
    application.setDesktopFileName(QStringLiteral("halvora-vardek"));
    application.setQuitOnLastWindowClosed(true);
}

void initializePlatform(PlatformServices &services, MediaEngine::Trigger mediaStart)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        throw std::logic_error("the platform starts after the application object");
    }
    services.get<ServiceRole::mediaEngine>()->start(std::move(mediaStart));
}

MediaEngine::Trigger afterFirstFrame(QWidget &window, std::chrono::milliseconds fallback)
{
    return [window = QPointer<QWidget>(&window), fallback](std::function<void()> begin) {
        // `begin` does its work once; whichever comes second does nothing.
        QTimer::singleShot(fallback, QCoreApplication::instance(), begin);
        if (window) {
            onFirstFrame(*window, std::move(begin));
        }
    };
}

void setUpMainWindow(QMainWindow &window)
{
    window.setWindowTitle(QString::fromLatin1(kAppDisplayName));
    window.resize(1280, 800);
}

void enforceMinimumContentSize(QMainWindow &window, QSize minimum)
{
    if (QWidget *content = window.centralWidget()) {
        content->setMinimumSize(minimum);
    }
}

} // namespace vardek
