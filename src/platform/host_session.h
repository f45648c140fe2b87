#pragma once

// The platform of a run: the Linux platform services installed for it, the host's method channels
// served ("vardek/notifications", "vardek/visual_editor_keyboard") and the platform initialised
// (initializePlatform). The program's entry holds one for its run (app/program.h); the benchmarks
// that compose the program hold one the same way.

#include "core/system/platform_services.h"
#include "platform/visual_editor_keyboard.h"

#include <memory>
#include <optional>

namespace vardek {

class HostSession {
public:
    HostSession();
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    PlatformServices &services() { return *services_; }

private:
    std::unique_ptr<PlatformServices> services_;
    std::optional<ScopedPlatformServices> installed_;
    VisualEditorKeyboard keyboard_;
};

} // namespace vardek
