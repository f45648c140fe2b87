/*
 * Ties the gate's opening to the window's first paint, holding the gate before the paint watcher
 * is installed.
 */
#include "platform/first_frame_hold.h"

#include "core/system/first_frame_gate.h"
#include "platform/first_frame_report.h"

namespace vardek {

void holdUntilPainted(QWidget &window, std::chrono::milliseconds fallback)
{
    FirstFrameGate::hold(fallback);
    onFirstFrame(window, &FirstFrameGate::open);
}

} // namespace vardek
