#pragma once

// Start-up work that the first frame does not need but would wait for — opening the keychain's
// library and its bus session, setting up the first network request, opening the media engine —
// is queued here while the program holds the gate, and runs once the main window's first frame is
// on screen. Without a hold (tests, tools, benchmarks) the work runs at once, so callers behave
// the same everywhere; only the moment moves.

#include <QObject>

#include <chrono>
#include <functional>

namespace vardek {

class FirstFrameGate {
public:
    // Holds queued work until open() is called, or until `fallback` has passed. The host holds
    // it until its window's first frame is painted (holdUntilPainted, platform/first_frame_hold.h).
    // Application thread only.
    static void hold(std::chrono::milliseconds fallback = std::chrono::seconds(2));
    // Runs work at once when nothing is held; otherwise on the application's thread once the hold
    // ends, in the order queued, unless context (when given) has been destroyed by then.
    static void whenOpen(const QObject *context, std::function<void()> work);
    static bool isHeld();

    // Ends a hold at once and runs what waits (also what the hold's end calls).
    static void open();
};

} // namespace vardek
