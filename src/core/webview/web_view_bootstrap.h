#pragma once

// Whether views may embed a web view at all. The answer comes from looking for the web engine's
// helper program on disk: nothing of the web engine is loaded or started here, so asking costs
// nothing at start-up. Views that embed a web view show it when it is available and their own
// fallback otherwise.

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {

struct WebViewBootstrapResult {
    bool available = false;

    friend bool operator==(const WebViewBootstrapResult &, const WebViewBootstrapResult &) = default;
};

// Tells whether the web engine is installed, without loading it.
class WebEnginePresence {
public:
    virtual ~WebEnginePresence() = default;
    virtual bool isInstalled() const = 0;
};

// Looks for the engine's helper program where the engine itself looks: the path in
// QTWEBENGINEPROCESS_PATH when set, else beside the application, else in Qt's directory of
// helper programs.
class InstalledWebEnginePresence final : public WebEnginePresence {
public:
    bool isInstalled() const override;

    static QString helperProgramName();
};

// Completes at once: available exactly when the engine is installed.
QCoro::Task<WebViewBootstrapResult> bootstrapWebView(std::shared_ptr<const WebEnginePresence> presence);

} // namespace vardek
