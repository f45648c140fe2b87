#include "app/entry.h"

#include "app/vardek_app.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QMainWindow>

namespace vardek::app {

namespace {

void installTheme()
{
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        AppTheme::install(*application);
    }
}

} // namespace

void start(QMainWindow &window)
{
    installTheme();
    window.setCentralWidget(new VardekApp(&window));
}

void start(QMainWindow &window, state::Container &container)
{
    installTheme();
    window.setCentralWidget(new VardekApp(container, &window));
}

} // namespace vardek::app
