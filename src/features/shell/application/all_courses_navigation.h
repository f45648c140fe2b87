#pragma once

// Leaving a course page: back one page when there is one, else to a location or to the user's
// list of all courses (the administrator shell's "Courses" tab, the student shell's "My
// learning" tab).

#include <QString>

namespace vardek::state {
class Container;
}

namespace vardek::shell {

// Pops the current page when the router can pop, else goes to the location (replacing the stack).
void popOrOpen(state::Container &container, const QString &location);
// Selects the all-courses tab of the signed-in user's shell (an administrator's tab 1, anyone
// else's tab 2, no user included) and replaces the stack with "/home".
void returnToAllCourses(state::Container &container);
// Pops when the router can pop, else returnToAllCourses.
void backToAllCourses(state::Container &container);

} // namespace vardek::shell
