#pragma once

class QMainWindow;

namespace vardek::app {

// The library's entry: builds the application's state and shows the root view inside the
// host's main window. The host owns the window and the event loop.
void start(QMainWindow &window);

} // namespace vardek::app
