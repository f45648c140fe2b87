#include "platform/mpv_library.h"

#include <QLibrary>

namespace vardek {

namespace {

struct Loaded {
    MpvLibrary library;
    QString error;
    bool ok = false;
};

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
    loaded.ok = resolve(library, "mpv_create", api.create, loaded.error)
        && resolve(library, "mpv_initialize", api.initialize, loaded.error)
        && resolve(library, "mpv_terminate_destroy", api.terminateDestroy, loaded.error)
        && resolve(library, "mpv_error_string", api.errorString, loaded.error)
        && resolve(library, "mpv_get_property_string", api.getPropertyString, loaded.error)
        && resolve(library, "mpv_free", api.free, loaded.error);
    // The library stays loaded for the run: QLibrary's destructor does not unload it.
    return loaded;
}

} // namespace

const MpvLibrary *MpvLibrary::load(QString *error)
{
    static const Loaded loaded = open();
    if (!loaded.ok && error) {
        *error = loaded.error;
    }
    return loaded.ok ? &loaded.library : nullptr;
}

} // namespace vardek
