#pragma once

// The view of the HTML editor's visual page, as the app sees it. Its implementation lives in the
// separate library vardek_webengine (the only code that touches the web engine), loaded on first
// use so that the engine never loads at start-up (see web_engine_library.h).

#include "core/webview/web_view_load_errors.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QWheelEvent;

namespace vardek {

class VisualEditorPageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Loads the editor page (visual_editor_document.h) with `content` handed to it as data.
    virtual void loadContent(const QString &content) = 0;

    // Runs a script in the page. `done` gets its answer, or nothing when it failed (an exception,
    // or an answer without a value); it is not called once the view is gone.
    using ScriptDone = std::function<void(std::optional<QVariant>)>;
    virtual void evaluate(const QString &script, ScriptDone done) = 0;

    // Wheel and trackpad input over the page goes here first; when the handler takes it (returns
    // true) the page never sees it.
    using WheelHandler = std::function<bool(QWheelEvent *)>;
    void setWheelHandler(WheelHandler handler) { wheelHandler_ = std::move(handler); }

signals:
    // The page's handlers, with the arguments as the page sent them.
    void visualHtmlReported(const QVariant &markup);
    void editorFocusReported();
    void editorScrollReported(const QVariant &top, const QVariant &range);
    // The content is in the page and its handlers are connected.
    void pageReady();
    // The main frame failed to load.
    void loadFailed(const QString &description, vardek::WebResourceErrorKind kind, bool isForMainFrame,
                    const QString &url);

protected:
    bool offerWheel(QWheelEvent *event) { return wheelHandler_ && wheelHandler_(event); }

private:
    WheelHandler wheelHandler_;
};

// Makes page views; one per run, owned by the loaded library.
class VisualEditorPageFactory {
public:
    virtual ~VisualEditorPageFactory() = default;
    virtual VisualEditorPageView *createPageView(QWidget *parent) = 0;
};

} // namespace vardek

// The one symbol the library exports: its factory (never null, lives until the process ends).
using VardekVisualEditorPageFactoryEntry = vardek::VisualEditorPageFactory *(*)();
inline constexpr char kVisualEditorPageFactoryEntry[] = "vardek_visual_editor_page_factory";
