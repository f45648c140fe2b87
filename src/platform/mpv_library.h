#pragma once

// libmpv, opened at run time rather than linked: the library and the ~200 libraries it needs
// are mapped only when the media engine starts, off the path to the first frame. The functions
// the app calls are resolved here once, from any thread, and stay valid for the run.

#include <QString>

#include <mpv/client.h>

namespace vardek {

struct MpvLibrary {
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;
    decltype(&::mpv_get_property_string) getPropertyString = nullptr;
    decltype(&::mpv_free) free = nullptr;

    // The library, loaded on the first call (thread-safe); null when it cannot be opened or
    // lacks a function, with the reason in `error`.
    static const MpvLibrary *load(QString *error = nullptr);
};

} // namespace vardek
