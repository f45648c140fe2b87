// halvora-vardek: the desktop host. It owns the application object and the main window and hands
// the window to the application library, which does everything else.

#include "app/entry.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Halvora"));
    QApplication::setApplicationName(QStringLiteral("Halvora Vardek"));
    QApplication::setQuitOnLastWindowClosed(true);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Halvora Vardek"));
    window.setMinimumSize(400, 560);
    window.resize(1280, 800);

    vardek::app::start(window);
    window.show();
    return application.exec();
}
