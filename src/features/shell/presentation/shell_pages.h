#pragma once

// The page of each shell tab. The shells do not know the screens: src/app (app/shell_tab_pages.h)
// composes them and gives them to the container; until then every tab shows a placeholder with the
// tab's name.

#include "core/state/providers.h"
#include "features/shell/application/shell_tab_providers.h"

#include <functional>
#include <memory>

class QWidget;

namespace vardek::shell {

struct ShellPages {
    std::function<QWidget *(StudentTab, state::Container &)> student;
    std::function<QWidget *(AdminTab, state::Container &)> admin;
};

// Placeholder pages named after their tabs.
std::shared_ptr<const ShellPages> placeholderShellPages();

inline const state::Provider<std::shared_ptr<const ShellPages>> shellPagesProvider{
    [](state::Ref &) { return placeholderShellPages(); }, {.name = "shellPagesProvider"}};

} // namespace vardek::shell
