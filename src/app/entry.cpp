#include "app/entry.h"

#include "app/vardek_app.h"
#include "core/network/tls_warm_up.h"
#include "core/system/first_frame_gate.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QMainWindow>

namespace vardek::app {

namespace {

void prepare()
{
    // The TLS back end (OpenSSL) is loaded on a worker once the first frame is on screen, ahead
    // of the first request: while it loads, the dynamic loader's lock would hold up the plug-ins
    // the window loads for its first frame.
    FirstFrameGate::whenOpen(nullptr, [] { warmUpTlsInBackground(); });
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        AppTheme::install(*application);
    }
}

} // namespace

void start(QMainWindow &window)
{
    prepare();
    window.setCentralWidget(new VardekApp(&window));
}

void start(QMainWindow &window, state::Container &container)
{
    prepare();
    window.setCentralWidget(new VardekApp(container, &window));
}

} // namespace vardek::app
