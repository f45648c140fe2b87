/*
 * Opens libmpv by name at run time and fills a table of function pointers that the players call
 * through. MpvLibrary::load() runs open() on its first call, which loads the library and looks the
 * functions up one after another, and keeps the outcome in a static that later calls read. A
 * failed open is kept as well, so later calls report the same reason without trying again.
 */
#include "platform/mpv_library.h"

#include <QLibrary>

namespace vardek {

namespace {

// The outcome of the one attempt: `library` is usable only while `ok` is true, since a failed
// lookup leaves it partly filled.
struct Loaded {
    MpvLibrary library;
    QString error;
    bool ok = false;
};

// The pointer's type comes from the table's field, so the cast follows the declaration in libmpv's
// own headers.
template <typename Function>
bool resolve(QLibrary &library, const char *name, Function &function, QString &error)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function) {
        error = QStringLiteral("libmpv lacks %1.").arg(QString::fromLatin1(name));
    }
    return function != nullptr;
}

Loaded open()
{
    Loaded loaded;
    // The file name follows the client API's major version (libmpv.so.2 for API 2.x).
    QLibrary library(QStringLiteral("mpv"), int(MPV_CLIENT_API_VERSION >> 16));
    if (!library.load()) {
        loaded.error = QStringLiteral("libmpv could not be loaded: %1").arg(library.errorString());
        return loaded;
    }
    MpvLibrary &api = loaded.library;
    // The chain stops at the first function that is missing, so `error` names that one and the
    // pointers after it stay null.
    loaded.ok = resolve(library, "mpv_create", api.create, loaded.error)
        && resolve(library, "mpv_initialize", api.initialize, loaded.error)
        && resolve(library, "mpv_terminate_destroy", api.terminateDestroy, loaded.error)
        && resolve(library, "mpv_error_string", api.errorString, loaded.error)
        && resolve(library, "mpv_get_property_string", api.getPropertyString, loaded.error)
        && resolve(library, "mpv_free", api.free, loaded.error)
        && resolve(library, "mpv_set_option_string", api.setOptionString, loaded.error)
        && resolve(library, "mpv_set_property", api.setProperty, loaded.error)
        && resolve(library, "mpv_set_property_string", api.setPropertyString, loaded.error)
        && resolve(library, "mpv_get_property", api.getProperty, loaded.error)
        && resolve(library, "mpv_command", api.command, loaded.error)
        && resolve(library, "mpv_observe_property", api.observeProperty, loaded.error)
        && resolve(library, "mpv_wait_event", api.waitEvent, loaded.error)
        && resolve(library, "mpv_set_wakeup_callback", api.setWakeupCallback, loaded.error)
        && resolve(library, "mpv_request_log_messages", api.requestLogMessages, loaded.error)
        && resolve(library, "mpv_stream_cb_add_ro", api.streamCbAddRo, loaded.error)
        && resolve(library, "mpv_render_context_create", api.renderContextCreate, loaded.error)
        && resolve(library, "mpv_render_context_render", api.renderContextRender, loaded.error)
        && resolve(library, "mpv_render_context_free", api.renderContextFree, loaded.error)
        && resolve(library, "mpv_render_context_set_update_callback", api.renderContextSetUpdateCallback, loaded.error)
        && resolve(library, "mpv_render_context_update", api.renderContextUpdate, loaded.error);
    // The library stays loaded for the run: QLibrary's destructor does not unload it.
    return loaded;
}

} // namespace

const MpvLibrary *MpvLibrary::load(QString *error)
{
    // Initialising a local static is thread-safe: callers that arrive during the first open wait
    // for it and then share its result.
    static const Loaded loaded = open();
    if (!loaded.ok && error) {
        *error = loaded.error;
    }
    return loaded.ok ? &loaded.library : nullptr;
}

} // namespace vardek
