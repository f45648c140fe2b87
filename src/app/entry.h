#pragma once

class QMainWindow;

namespace vardek::state {
class Container;
}

namespace vardek::app {

// The library's entry: builds the application's state and shows the root view inside the
// host's main window. The host owns the window and the event loop.
void start(QMainWindow &window);

// The same with a container made by the caller (the start-up benchmark hands in one whose client
// talks to the demo service); the container must outlive the window's content.
void start(QMainWindow &window, state::Container &container);

} // namespace vardek::app
