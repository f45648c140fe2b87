#pragma once

// The HTML editor's page view on the web engine: a QWebEngineView that shows the editor page
// (core/webview/visual_editor_document.h) and a web channel whose object "editor" hands the
// content to the page and carries the page's handler calls back.

#include "core/webview/visual_editor_page.h"

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>

class QWebChannel;
class QWebEngineView;

namespace vardek {

// The object the page reaches as "editor".
class VisualEditorBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
public:
    using QObject::QObject;

    QString content() const { return content_; }
    void setContent(const QString &content);

public slots:
    void visualHtml(const QVariant &markup) { emit visualHtmlReported(markup); }
    void editorFocus() { emit editorFocusReported(); }
    void editorScroll(const QVariant &top, const QVariant &range) { emit editorScrollReported(top, range); }
    void pageReady() { emit pageReadyReported(); }

signals:
    void contentChanged();
    void visualHtmlReported(const QVariant &markup);
    void editorFocusReported();
    void editorScrollReported(const QVariant &top, const QVariant &range);
    void pageReadyReported();

private:
    QString content_;
};

// Shows only the pages it loads itself: every other navigation (a link, a refresh, a script's
// location change) is refused.
class VisualEditorWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};

class WebEngineVisualEditorPage final : public VisualEditorPageView {
    Q_OBJECT
public:
    explicit WebEngineVisualEditorPage(QWidget *parent = nullptr);
    ~WebEngineVisualEditorPage() override;

    void loadContent(const QString &content) override;
    void evaluate(const QString &script, ScriptDone done) override;

    QWebEngineView *webView() const { return view_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchInputWidgets();

    QWebEngineView *view_;
    VisualEditorBridge *bridge_;
    QWebChannel *channel_;
    // Set when destruction begins (a QPointer to the page clears only later).
    bool closing_ = false;
};

} // namespace vardek
