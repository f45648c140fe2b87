#pragma once

// An opt-in report of the main window's first painted frame, read by the start-up benchmark
// (bench/startup_bench). With the environment variable VARDEK_REPORT_FIRST_FRAME set to a
// non-empty value, the program prints one line "first-frame <ms> <µs>" on standard output once the
// window's first frame has been painted: the milliseconds since the process started, as the
// kernel counts them (/proc/self/stat, in steps of one clock tick, 10 ms), and the moment of the
// report on the monotonic clock in microseconds, which a launcher on the same machine subtracts
// its own launch moment from. Without the variable nothing is installed and nothing is printed.
//
// Needs Qt Widgets alone, so that the bare program the benchmark compares with compiles this file
// as it is.

#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace vardek {

inline constexpr char kReportFirstFrameVariable[] = "VARDEK_REPORT_FIRST_FRAME";

// Milliseconds since this process started; nothing when /proc cannot tell.
std::optional<qint64> millisecondsSinceProcessStart();
// Now on the monotonic clock (CLOCK_MONOTONIC), in microseconds.
qint64 monotonicMicroseconds();

// Calls report once, on the event-loop turn after the first paint of window or of a widget inside
// it (the frame is on screen by then). Watches events only until that paint.
void onFirstFrame(QWidget &window, std::function<void()> report);

// Installs the "first-frame" line when the environment variable asks for it; tells whether it did.
bool reportFirstFrameWhenAsked(QWidget &window);

} // namespace vardek
