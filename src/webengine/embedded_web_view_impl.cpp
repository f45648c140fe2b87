/*
 * Adapts a QWebEngineView and its page to the EmbeddedWebView interface. A call made by a page's
 * script arrives as a console message, is parsed and checked by the page class, and leaves as
 * bridgeCalled, which the constructor relays as handlerCalled. Load results and full-screen
 * requests are handled in the constructor's lambdas. The user scripts are kept in a list, and the
 * engine's script collection is rebuilt from it, bridge included, each time the list is replaced.
 * Views are made through the single factory that the exported C function returns.
 */
#include "webengine/embedded_web_view_impl.h"

#include "core/config/build_config.h"
#include "core/pdf/pdf_address.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace vardek {

namespace {

// Shared by the script that writes the messages and the page that reads them. The leading control
// character keeps ordinary console text from matching by chance.
const QString kBridgePrefix = QStringLiteral("\u0001vardek-bridge:");

// Defines the bridge in every frame, before the page's own scripts.
QString bridgeScript()
{
    // A call such as callHandler('seek', 12) logs the prefix followed by ["seek",[12]]. Arguments
    // that JSON cannot hold, such as a circular object, make stringify throw, and the call is
    // dropped without disturbing the page. The property is neither writable nor configurable, so
    // page scripts cannot replace it.
    return QStringLiteral(
               "(function(){if(window.vardekBridge){return;}var p='%1';"
               "Object.defineProperty(window,'vardekBridge',{value:Object.freeze({callHandler:function(name){"
               "var args=Array.prototype.slice.call(arguments,1);"
               "try{console.debug(p+JSON.stringify([String(name),args]));}catch(e){}}}),writable:false,"
               "configurable:false});})();")
        .arg(kBridgePrefix);
}

class Factory final : public EmbeddedWebViewFactory {
public:
    EmbeddedWebView *createWebView(QWidget *parent) override { return new WebEngineEmbeddedWebView(parent); }
};

// Only the listed domains have their code translated; a failure from another domain becomes
// "other". HTTP status failures never get here, because the loadingChanged handler sends them out
// as httpError.
WebResourceErrorKind kindOf(const QWebEngineLoadingInfo &info)
{
    return info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain
                   || info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain
                   || info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain
                   || info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain
                   || info.errorDomain() == QWebEngineLoadingInfo::FtpErrorDomain
                   || info.errorDomain() == QWebEngineLoadingInfo::HttpErrorDomain
               ? webResourceErrorKindForCode(info.errorCode())
               : WebResourceErrorKind::other;
}

} // namespace

void EmbeddedWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                               const QString &)
{
    if (!message.startsWith(kBridgePrefix)) {
        return;
    }
    // Malformed JSON yields an empty array, whose at(0) is undefined and turns into an empty name;
    // the size check below then rejects the message.
    const QJsonArray call = QJsonDocument::fromJson(message.mid(kBridgePrefix.size()).toUtf8()).array();
    const QString name = call.at(0).toString();
    if (call.size() != 2 || !handlers.contains(name)) {
        return;
    }
    emit bridgeCalled(name, call.at(1).toArray().toVariantList());
}

// The frame flag is ignored, so subframes follow the same rule as the main frame. Data addresses
// must pass because setHtml navigates to one.
bool EmbeddedWebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    if (url == QUrl(QStringLiteral("about:blank")) || url.scheme() == QLatin1String("data")) {
        return true;
    }
    QUrl legacy(QString::fromLatin1(config::kLegacySiteOrigin));
    return isAllowedDocumentAddress(url, legacy.toString());
}

// The page is a child of the view and is deleted with it. The default settings and the bridge
// script are in place before a caller can start the first load.
WebEngineEmbeddedWebView::WebEngineEmbeddedWebView(QWidget *parent)
    : EmbeddedWebView(parent), view_(new QWebEngineView(this)), page_(new EmbeddedWebPage(view_))
{
    view_->setPage(page_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    auto *settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    configure(EmbeddedWebViewSettings{});
    installScripts();

    connect(page_, &EmbeddedWebPage::bridgeCalled, this, &EmbeddedWebView::handlerCalled);
    // An error signal, if there is one, comes before loadFinished. A stopped load gives
    // loadFinished with false and no error signal.
    connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            return;
        }
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            // In this domain the error code is the HTTP status itself, for example 404.
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                emit httpError(info.errorCode(), true, info.url());
            } else {
                emit loadFailed(info.errorString(), kindOf(info), true, info.url());
            }
        }
        emit loadFinished(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
    });
    connect(page_, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
        // Read at the time of the request, so a later configure() takes effect without
        // reconnecting.
        if (page_->settings()->testAttribute(QWebEngineSettings::FullScreenSupportEnabled)) {
            request.accept();
        } else {
            request.reject();
        }
    });
}

void WebEngineEmbeddedWebView::configure(const EmbeddedWebViewSettings &settings)
{
    page_->setBackgroundColor(settings.transparentBackground ? Qt::transparent : Qt::black);
    auto *s = page_->settings();
    // The engine's attribute is the opposite of the setting, hence the negation.
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, !settings.playbackWithoutGesture);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, settings.framesMayGoFullScreen);
}

// Replaces the whole list rather than adding to it. Documents that are already loaded keep the
// scripts they were given.
void WebEngineEmbeddedWebView::setUserScripts(const QList<EmbeddedUserScript> &scripts)
{
    scripts_ = scripts;
    installScripts();
}

void WebEngineEmbeddedWebView::installScripts()
{
    QWebEngineScriptCollection &collection = page_->scripts();
    // Clearing also removes the bridge, so it has to be inserted again on each rebuild.
    collection.clear();
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("vardek-bridge"));
    bridge.setSourceCode(bridgeScript());
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setRunsOnSubFrames(true);
    // The main world is the one the page's own scripts run in; from an isolated world they would
    // not see window.vardekBridge.
    bridge.setWorldId(QWebEngineScript::MainWorld);
    collection.insert(bridge);
    for (const EmbeddedUserScript &user : scripts_) {
        QWebEngineScript script;
        script.setName(user.name);
        script.setSourceCode(user.source);
        script.setInjectionPoint(user.at == EmbeddedUserScript::At::documentCreation ? QWebEngineScript::DocumentCreation
                                                                                      : QWebEngineScript::DocumentReady);
        script.setRunsOnSubFrames(user.allFrames);
        script.setWorldId(QWebEngineScript::MainWorld);
        collection.insert(script);
    }
}

void WebEngineEmbeddedWebView::setScriptHandlers(const QStringList &names)
{
    page_->handlers = names;
}

void WebEngineEmbeddedWebView::load(const QUrl &url)
{
    page_->load(url);
}

void WebEngineEmbeddedWebView::loadHtml(const QString &html, const QUrl &baseUrl)
{
    page_->setHtml(html, baseUrl);
}

void WebEngineEmbeddedWebView::stop()
{
    page_->triggerAction(QWebEnginePage::Stop);
}

void WebEngineEmbeddedWebView::evaluate(const QString &script, ScriptDone done)
{
    // The answer comes asynchronously, possibly after this view is gone; the callback is then
    // skipped.
    QPointer<WebEngineEmbeddedWebView> self(this);
    page_->runJavaScript(script, QWebEngineScript::MainWorld, [self, done = std::move(done)](const QVariant &result) {
        if (self && done) {
            // The callback gets a filled optional in both cases: a script without a usable result
            // gives one that holds an invalid QVariant.
            done(result.isValid() ? std::optional<QVariant>(result) : std::optional<QVariant>(QVariant()));
        }
    });
}

} // namespace vardek

extern "C" Q_DECL_EXPORT vardek::EmbeddedWebViewFactory *vardek_embedded_web_view_factory()
{
    // The factory lives until the program ends, so callers must not delete the returned pointer.
    static vardek::Factory factory;
    return &factory;
}
