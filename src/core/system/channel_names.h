#pragma once

// The names of the method channels (core/system/method_channel.h) that the library calls and the
// host serves (src/platform).

namespace vardek {

// Closes the desktop notifications of one chat thread: "clearThread" with the thread's id.
inline constexpr char kNotificationChannel[] = "vardek/notifications";
inline constexpr char kClearThreadMethod[] = "clearThread";

// Gives the keyboard back to the HTML editor's web view: "reclaim", no argument.
inline constexpr char kVisualEditorKeyboardChannel[] = "vardek/visual_editor_keyboard";
inline constexpr char kReclaimMethod[] = "reclaim";

} // namespace vardek
