#include "app/entry.h"

#include "app/vardek_app.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QMainWindow>

namespace vardek::app {

void start(QMainWindow &window)
{
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        AppTheme::install(*application);
    }
    window.setCentralWidget(new VardekApp(&window));
}

} // namespace vardek::app
