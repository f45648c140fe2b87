#pragma once

// The view state of a role shell and the rules that map it to the rail, the bottom bar and the
// administrators' "Workspace" sheet. The shells keep one ShellNavigation for as long as they are
// shown; the selected tab itself lives in the shell's tab provider.

#include "features/shell/application/shell_tab_providers.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vardek::shell {

class ShellNavigation {
public:
    explicit ShellNavigation(int tabCount);

    int tabCount() const { return int(presses_.size()); }
    int selected() const { return selected_; }
    const QSet<int> &visited() const { return visited_; }
    bool isVisited(int tab) const { return visited_.contains(tab); }
    // How often the tab was chosen in the rail or the bar (replays its bar icon).
    int presses(int tab) const;

    // Counts a choice of the tab.
    void press(int tab);
    void visit(int tab);
    // Takes the tab provider's value: the tab is selected and visited. True when the selection
    // moved to a tab that had been visited before (a return, not a first visit, not a repeat).
    bool select(int tab);

private:
    QList<int> presses_;
    QSet<int> visited_{0};
    int selected_ = 0;
};

// The student tab whose list is refreshed when the user returns to it.
inline constexpr int studentAlertsTab = int(StudentTab::alerts);

// The administrators' bottom bar: four tabs and "More" for the others.
inline constexpr int adminBarMoreIndex = 4;
// The tab of bar items 0 to 3; nullopt for "More" (and anything else).
std::optional<int> adminBarTab(int barIndex);
// The bar item that shows `tab` as selected: its own item, or "More" for tabs without one.
int adminBarIndexOf(int tab);

// A row of the administrators' "Workspace" sheet; `value` is the tab it opens, or
// workspaceAuditValue for the audit log page.
struct WorkspaceEntry {
    QString title;
    int value = 0;

    bool operator==(const WorkspaceEntry &) const = default;
};
inline constexpr int workspaceAuditValue = -1;
// The rows in order; "Audit log" only for users who may read it.
QList<WorkspaceEntry> workspaceEntries(bool canReadAudit);

} // namespace vardek::shell
