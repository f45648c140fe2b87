#pragma once

// A web view for pages the app does not write (a video host's player page), as the app sees it.
// Its implementation lives in vardek_webengine, loaded on first use (web_engine_library.h). The
// view runs user scripts at document creation or when the document is ready, evaluates scripts
// and gives their answers back, loads an address or an HTML string with a base address, and tells
// its owner about finished loads, load errors and calls of named handlers from the page (the page
// calls "window.vardekBridge.callHandler(name, ...args)").

#include "core/webview/web_view_load_errors.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace vardek {

struct EmbeddedWebViewSettings {
    // The page's own background shows through where it paints nothing; otherwise the page is on
    // black. A translucent page is not composited on X11 windows (the view shows nothing of the
    // page there), so views shown in the app's windows keep it off.
    bool transparentBackground = false;
    // Media may play without a user gesture.
    bool playbackWithoutGesture = true;
    // The page (and its frames) may go full screen inside the view.
    bool framesMayGoFullScreen = false;
};

struct EmbeddedUserScript {
    enum class At { documentCreation, documentReady };
    QString name;
    QString source;
    At at = At::documentReady;
    // Every frame, or the main frame only.
    bool allFrames = false;
};

class EmbeddedWebView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Set before the first load; later calls apply to later documents.
    virtual void configure(const EmbeddedWebViewSettings &settings) = 0;
    virtual void setUserScripts(const QList<EmbeddedUserScript> &scripts) = 0;
    // Handlers the page may call; calls of other names are ignored.
    virtual void setScriptHandlers(const QStringList &names) = 0;

    virtual void load(const QUrl &url) = 0;
    // The HTML, with `baseUrl` as its address (its origin, relative addresses and history entry).
    virtual void loadHtml(const QString &html, const QUrl &baseUrl) = 0;
    virtual void stop() = 0;

    // Runs a script in the main frame. `done` gets its answer, or nothing when it failed; it is not
    // called once the view is gone.
    using ScriptDone = std::function<void(std::optional<QVariant>)>;
    virtual void evaluate(const QString &script, ScriptDone done) = 0;

signals:
    // The main frame finished loading (successfully or not).
    void loadFinished(const QUrl &url, bool ok);
    // A load failed before an answer (connection, name, certificate, cancellation).
    void loadFailed(const QString &description, vardek::WebResourceErrorKind kind, bool isForMainFrame,
                    const QUrl &url);
    // A load was answered with an HTTP error status.
    void httpError(int status, bool isForMainFrame, const QUrl &url);
    // The page called one of the handlers.
    void handlerCalled(const QString &name, const QVariantList &arguments);
};

class EmbeddedWebViewFactory {
public:
    virtual ~EmbeddedWebViewFactory() = default;
    virtual EmbeddedWebView *createWebView(QWidget *parent) = 0;
};

} // namespace vardek

// The library's second export: its web view factory (never null, lives until the process ends).
using VardekEmbeddedWebViewFactoryEntry = vardek::EmbeddedWebViewFactory *(*)();
inline constexpr char kEmbeddedWebViewFactoryEntry[] = "vardek_embedded_web_view_factory";
