#include "app/entry.h"

#include "app/vardek_app.h"

#include <QMainWindow>

namespace vardek::app {

void start(QMainWindow &window)
{
    window.setCentralWidget(new VardekApp(&window));
}

} // namespace vardek::app
