#pragma once

// EmbeddedWebView on QWebEngineView. The page reaches the app through a small bridge that the view
// puts into every frame at document creation: "window.vardekBridge.callHandler(name, ...args)"
// writes one console message that the view reads back and hands on when the name is one of its
// handlers. Navigations go only to the addresses the app may load (https; http to loopback and the
// older site), to "about:blank" and to the view's own HTML strings.

#include "core/webview/embedded_web_view.h"

#include <QWebEnginePage>

class QWebEngineView;

namespace vardek {

class EmbeddedWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    QStringList handlers;

signals:
    void bridgeCalled(const QString &name, const QVariantList &arguments);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceId) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};

class WebEngineEmbeddedWebView final : public EmbeddedWebView {
    Q_OBJECT
public:
    explicit WebEngineEmbeddedWebView(QWidget *parent);

    void configure(const EmbeddedWebViewSettings &settings) override;
    void setUserScripts(const QList<EmbeddedUserScript> &scripts) override;
    void setScriptHandlers(const QStringList &names) override;
    void load(const QUrl &url) override;
    void loadHtml(const QString &html, const QUrl &baseUrl) override;
    void stop() override;
    void evaluate(const QString &script, ScriptDone done) override;

private:
    void installScripts();

    QWebEngineView *view_;
    EmbeddedWebPage *page_;
    QList<EmbeddedUserScript> scripts_;
};

} // namespace vardek
