#pragma once

// What the desktop says about animations.

#include <functional>
#include <optional>

namespace vardek {

// Asks the desktop settings portal (org.freedesktop.portal.Settings on the session bus) whether
// animations are switched off: GNOME's "enable-animations" false, or KDE's animation duration
// factor 0. Nullopt when there is no session bus, no portal or neither setting; waits at most a
// few hundred milliseconds. Uses a connection of its own and closes it again.
std::optional<bool> desktopDisablesAnimations();

// Starts desktopDisablesAnimations on a worker thread at once and gives a reader of its answer
// (for setDesktopMotionReader), which waits for the answer when it has not come yet: the first
// page that animates asks for it while the window is being built, and the question takes a round
// trip to the bus. Call after the application object exists.
std::function<std::optional<bool>()> readDesktopMotionInBackground();

} // namespace vardek
