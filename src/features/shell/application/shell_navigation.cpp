#include "features/shell/application/shell_navigation.h"

#include <QCoreApplication>

namespace vardek::shell {

namespace {
constexpr int kBarTabs[] = {0, 1, 3, 8};
}

ShellNavigation::ShellNavigation(int tabCount) : presses_(tabCount, 0) {}

int ShellNavigation::presses(int tab) const
{
    return presses_.value(tab, 0);
}

void ShellNavigation::press(int tab)
{
    if (tab >= 0 && tab < presses_.size()) {
        ++presses_[tab];
    }
}

void ShellNavigation::visit(int tab)
{
    visited_.insert(tab);
}

bool ShellNavigation::select(int tab)
{
    const bool returning = tab != selected_ && visited_.contains(tab);
    selected_ = tab;
    visited_.insert(tab);
    return returning;
}

std::optional<int> adminBarTab(int barIndex)
{
    if (barIndex < 0 || barIndex >= adminBarMoreIndex) {
        return std::nullopt;
    }
    return kBarTabs[barIndex];
}

int adminBarIndexOf(int tab)
{
    for (int i = 0; i < adminBarMoreIndex; ++i) {
        if (kBarTabs[i] == tab) {
            return i;
        }
    }
    return adminBarMoreIndex;
}

QList<WorkspaceEntry> workspaceEntries(bool canReadAudit)
{
    QList<WorkspaceEntry> entries{
        {QCoreApplication::translate("Shell", "Question library"), 2},
        {QCoreApplication::translate("Shell", "Devices"), 4},
        {QCoreApplication::translate("Shell", "Categories"), 5},
        {QCoreApplication::translate("Shell", "Reports"), 6},
    };
    if (canReadAudit) {
        entries.append({QCoreApplication::translate("Shell", "Audit log"), workspaceAuditValue});
    }
    return entries;
}

} // namespace vardek::shell
