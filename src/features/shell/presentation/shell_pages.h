#pragma once

// The page of each shell tab. The shells do not know the screens: src/app (app/shell_tab_pages.h)
// composes them and installs them in the container before the shells are built. Without that
// wiring a tab shows an empty page and the log says so.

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

// The pages of a container the app did not wire: empty pages, each reported in the log.
std::shared_ptr<const ShellPages> unwiredShellPages();

inline const state::Provider<std::shared_ptr<const ShellPages>> shellPagesProvider{
    [](state::Ref &) { return unwiredShellPages(); }, {.name = "shellPagesProvider"}};

} // namespace vardek::shell
