#pragma once

// Loads vardek_webengine, the library that holds every use of the web engine, the first time a
// view needs a web page. vardek_app itself never links the engine, so the program starts without
// it and runs without it: a library that is missing or cannot load leaves the web view
// unavailable, with the reason, and the views fall back (the HTML editor keeps its HTML tab).

#include "core/state/providers.h"
#include "core/webview/embedded_web_view.h"
#include "core/webview/visual_editor_page.h"

#include <QSet>
#include <QString>

namespace vardek {

struct WebEngineLibrary {
    // Null when the library could not be used; the reason then says why.
    VisualEditorPageFactory *factory = nullptr;
    QString reason;
    // The web views of pages the app does not write (the video player); null when the library has
    // none.
    EmbeddedWebViewFactory *webViewFactory = nullptr;

    bool available() const { return factory != nullptr; }

    friend bool operator==(const WebEngineLibrary &, const WebEngineLibrary &) = default;
};

// Where the library is: beside the vardek_app library (the build and the installation keep them
// in one directory), named without prefix and suffix as QLibrary expects.
QString defaultWebEngineLibraryPath();

// Loads the library at path and asks it for its factory. Loading twice gives the same factory.
WebEngineLibrary loadWebEngineLibrary(const QString &path);

// The shared libraries that loading the library brought into the process (the engine and what it
// needs); empty until it has loaded. Their clean pages are handed back to the system once no web
// view has been left for a second (the next web view reads them again).
QSet<QString> webEngineLibraryFiles();

// The library's path; tests point it elsewhere.
inline const state::Provider<QString> webEngineLibraryPathProvider{
    [](state::Ref &) { return defaultWebEngineLibraryPath(); },
    state::ProviderOptions{.name = "webEngineLibraryPathProvider"}};

// Loaded on the first read, kept for the whole run (not in the session reset).
inline const state::Provider<WebEngineLibrary> webEngineLibraryProvider{
    [](state::Ref &ref) { return loadWebEngineLibrary(ref.watch(webEngineLibraryPathProvider)); },
    state::ProviderOptions{.name = "webEngineLibraryProvider"}};

} // namespace vardek
