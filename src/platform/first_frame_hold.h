#pragma once

// Holds the FirstFrameGate (core/system/first_frame_gate.h) for the host's main window.

#include <chrono>

class QWidget;

namespace vardek {

// Holds the gate until window's first frame has been painted, or until `fallback` has passed (a
// window that starts hidden or minimised paints nothing). Application thread only.
void holdUntilPainted(QWidget &window, std::chrono::milliseconds fallback = std::chrono::seconds(2));

} // namespace vardek
