#pragma once

// What the desktop says about animations.

#include <optional>

namespace vardek {

// Asks the desktop settings portal (org.freedesktop.portal.Settings on the session bus) whether
// animations are switched off: GNOME's "enable-animations" false, or KDE's animation duration
// factor 0. Nullopt when there is no session bus, no portal or neither setting; waits at most a
// few hundred milliseconds. Uses a connection of its own and closes it again.
std::optional<bool> desktopDisablesAnimations();

} // namespace vardek
