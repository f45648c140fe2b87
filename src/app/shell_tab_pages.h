#pragma once

// The page of each shell tab. Every tab page is made here and nowhere else, so a tab's screen is
// swapped in by changing one line.

class QWidget;

namespace vardek::state {
class Container;
}

namespace vardek::shell {

// Tab 0 to 4 of the student shell: home, catalog, my learning, alerts, account.
QWidget *buildStudentTabPage(int tab, state::Container &container);
// Tab 0 to 8 of the administrator shell: overview, courses, question library, users, devices,
// categories, reports, audit log, settings.
QWidget *buildAdminTabPage(int tab, state::Container &container);

} // namespace vardek::shell
