#pragma once

// The page of each shell tab: the program's screens, composed here and nowhere else, so a tab's
// screen is swapped in by changing one line. The root view gives them to the shells through
// shell::shellPagesProvider (useShellTabPages).

#include <memory>

namespace vardek::state {
class Container;
}

namespace vardek::shell {
struct ShellPages;
}

namespace vardek::app {

// Student tabs: home, catalog, my learning, alerts, account. Administrator tabs: overview,
// courses, question library, users, devices, categories, reports and audit log, then the account
// page as "Settings".
std::shared_ptr<const shell::ShellPages> shellTabPages();

// Overrides shell::shellPagesProvider in container with shellTabPages(); before its first read.
void useShellTabPages(state::Container &container);

} // namespace vardek::app
