/*
 * Shows the HTML editor as a document generated in memory and links it to the app through a web
 * channel. Content goes in through the bridge's property, and the page's calls on the bridge's
 * slots come out as signals that the constructor forwards. Script answers return through
 * evaluate(), guarded against arriving during or after destruction. An event filter on the view
 * and its child widgets offers wheel events to the base class before the engine gets them.
 */
#include "webengine/visual_editor_web_page.h"

#include "core/webview/visual_editor_document.h"

#include <QChildEvent>
#include <QFile>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <utility>

namespace vardek {

namespace {

// The web channel's client script, shipped inside the WebChannel module's resources.
QString channelScript()
{
    // Read once, on first use, and kept for later loads; a failed read leaves an empty string that
    // is kept as well.
    static const QString script = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return script;
}

class Factory final : public VisualEditorPageFactory {
public:
    VisualEditorPageView *createPageView(QWidget *parent) override { return new WebEngineVisualEditorPage(parent); }
};

} // namespace

// Emits the change even for equal content. The signal is the property's NOTIFY, through which the
// web channel updates the value that a connected page sees.
void VisualEditorBridge::setContent(const QString &content)
{
    content_ = content;
    emit contentChanged();
}

bool VisualEditorWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // setHtml loads a data address; nothing else (a followed link, a form, a frame) may replace or
    // add to the editor page.
    return isMainFrame && url.scheme() == QLatin1String("data") && type != NavigationTypeLinkClicked &&
           type != NavigationTypeFormSubmitted;
}

WebEngineVisualEditorPage::WebEngineVisualEditorPage(QWidget *parent)
    : VisualEditorPageView(parent), view_(new QWebEngineView(this)), bridge_(new VisualEditorBridge(this)),
      channel_(new QWebChannel(this))
{
    auto *page = new VisualEditorWebPage(view_);
    page->setBackgroundColor(Qt::white);
    auto *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    // Registered before any document is loaded, so the page finds "editor" as soon as its channel
    // connects.
    channel_->registerObject(QStringLiteral("editor"), bridge_);
    page->setWebChannel(channel_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Focus given to this widget passes on to the web view, where typing has to arrive.
    setFocusProxy(view_);

    connect(bridge_, &VisualEditorBridge::visualHtmlReported, this, &VisualEditorPageView::visualHtmlReported);
    connect(bridge_, &VisualEditorBridge::editorFocusReported, this, &VisualEditorPageView::editorFocusReported);
    connect(bridge_, &VisualEditorBridge::editorScrollReported, this, &VisualEditorPageView::editorScrollReported);
    connect(bridge_, &VisualEditorBridge::pageReadyReported, this, &VisualEditorPageView::pageReady);
    // Only failures are forwarded from here; readiness is reported by the page itself through the
    // bridge's pageReady slot.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            emit loadFailed(info.errorString(), webResourceErrorKindForCode(info.errorCode()), true,
                            info.url().toString());
        }
    });
    // The filter on the view catches children added later, and watchInputWidgets() covers those
    // that exist already.
    view_->installEventFilter(this);
    watchInputWidgets();
}

void WebEngineVisualEditorPage::loadContent(const QString &content)
{
    // The content is set before the document is loaded, so the new page finds it on the bridge
    // when it connects. Each load gets a nonce of its own.
    bridge_->setContent(content);
    view_->setHtml(visualDocument(newScriptNonce(), channelScript()));
}

WebEngineVisualEditorPage::~WebEngineVisualEditorPage()
{
    // The view goes here, while this page is whole: the engine answers the scripts still owed as
    // the view is deleted, and those answers are dropped.
    closing_ = true;
    // view_ is null before the deletion starts, so events filtered meanwhile no longer match it.
    // Deleting the view also removes it from this widget's children, which prevents a second
    // deletion by the base class.
    delete std::exchange(view_, nullptr);
}

void WebEngineVisualEditorPage::evaluate(const QString &script, ScriptDone done)
{
    QPointer<WebEngineVisualEditorPage> guard(this);
    view_->page()->runJavaScript(script, [guard, done = std::move(done)](const QVariant &answer) {
        // The guard covers answers that come after destruction, and closing_ those that come while
        // the destructor is deleting the view.
        if (!guard || guard->closing_ || !done) {
            return;
        }
        // A script without a usable result is reported as an empty optional.
        done(answer.isValid() ? std::optional<QVariant>(answer) : std::nullopt);
    });
}

void WebEngineVisualEditorPage::watchInputWidgets()
{
    // The engine draws into child widgets it makes and replaces itself; wheel events reach them.
    for (QObject *child : view_->children()) {
        if (child->isWidgetType()) {
            child->installEventFilter(this);
        }
    }
}

bool WebEngineVisualEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    // When ChildAdded arrives the child may still be under construction, so nothing beyond its
    // being a widget is relied on.
    if (event->type() == QEvent::ChildAdded && watched == view_) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) {
            child->installEventFilter(this);
        }
    } else if (event->type() == QEvent::Wheel) {
        // A wheel event that offerWheel() takes is consumed here, and the engine does not scroll
        // the page with it.
        if (offerWheel(static_cast<QWheelEvent *>(event))) {
            return true;
        }
    }
    return VisualEditorPageView::eventFilter(watched, event);
}

} // namespace vardek

extern "C" Q_DECL_EXPORT vardek::VisualEditorPageFactory *vardek_visual_editor_page_factory()
{
    static vardek::Factory factory;
    return &factory;
}
