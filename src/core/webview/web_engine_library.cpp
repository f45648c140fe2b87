#include "core/webview/web_engine_library.h"

#include "core/system/resident_file_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <dlfcn.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

// Qt GUI's global share context, which the web engine's contexts share with (what
// Qt::AA_ShareOpenGLContexts makes when it is set before the application object).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace vardek {

namespace {

// The web engine draws through OpenGL contexts shared with one context of the application's. The
// program does not ask Qt for it at its start (Qt would make it with the application object and
// load the system's OpenGL driver before the first frame: on a software renderer 60 MB and a
// hundred milliseconds); it is made here, once, before the web engine's library is loaded, as the
// web engine makes it itself when it is initialised early.
void shareOpenGLContextsWithTheWebEngine()
{
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return;
    }
    static QOpenGLContext *context = nullptr;
    context = new QOpenGLContext;
    context->create();
    qt_gl_set_global_share_context(context);
    // When the application object goes, after its windows and the engine's views.
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete std::exchange(context, nullptr);
    });
    // Widgets that draw with OpenGL (the engine's views) share with it when this is set.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

Q_LOGGING_CATEGORY(lcWebEngineLibrary, "vardek.webview.library", QtInfoMsg)

// The engine's libraries are some 60 MB of code and read-only data once a web view has run
// (libQt6WebEngineCore alone 57 MB), with the OpenGL driver its context loads on a display, and
// they stay loaded for the run (as does the driver, with the context). Once no web view has been
// left for `kIdle`, their clean pages are handed back (resident_file_pages.h); the next web view
// reads them again from the page cache. Only the libraries the loading brought are handed back:
// they are never unloaded, so their mappings cannot change under the release.
class WebEngineResidency {
public:
    static constexpr auto kIdle = std::chrono::milliseconds(1000);

    static WebEngineResidency &instance()
    {
        static WebEngineResidency residency;
        return residency;
    }

    // Around the library's loading: what it maps is the engine.
    void loading() { before_ = mappedFiles(); }
    void loaded()
    {
        for (const QString &file : mappedFiles()) {
            if (!before_.contains(file) && (file.endsWith(QLatin1String(".so")) || file.contains(QLatin1String(".so.")))) {
                libraries_.insert(file);
            }
        }
        before_.clear();
        known_ = true;
    }
    bool knowsItsLibraries() const { return known_; }

    void track(QWidget *view)
    {
        if (!view) {
            return;
        }
        ++views_;
        QObject::connect(view, &QObject::destroyed, [this] {
            if (--views_ == 0) {
                idle();
            }
        });
    }

    QSet<QString> libraries() const { return libraries_; }

private:
    WebEngineResidency() = default;

    // Made with the first view, owned by the application object.
    void idle()
    {
        if (!idleTimer_) {
            idleTimer_ = new QTimer(QCoreApplication::instance());
            idleTimer_->setSingleShot(true);
            idleTimer_->setInterval(kIdle);
            QObject::connect(idleTimer_, &QTimer::timeout, [this] {
                if (views_ == 0 && !libraries_.isEmpty()) {
                    QThreadPool::globalInstance()->start([libraries = libraries_] {
                        const qint64 released = releaseFilePages(libraries);
                        qCDebug(lcWebEngineLibrary) << "no web view left: handed back" << released
                                                    << "kB of the engine's pages";
                    });
                }
            });
        }
        idleTimer_->start();
    }

    QSet<QString> before_;
    QSet<QString> libraries_;
    bool known_ = false;
    int views_ = 0;
    QPointer<QTimer> idleTimer_;
};

// The library's factories, each view they make counted by the residency.
template <typename View>
View *counted(View *view)
{
    WebEngineResidency::instance().track(view);
    return view;
}

class TrackedPageFactory final : public VisualEditorPageFactory {
public:
    explicit TrackedPageFactory(VisualEditorPageFactory *inner) : inner_(inner) {}
    VisualEditorPageView *createPageView(QWidget *parent) override { return counted(inner_->createPageView(parent)); }

private:
    VisualEditorPageFactory *inner_;
};

class TrackedWebViewFactory final : public EmbeddedWebViewFactory {
public:
    explicit TrackedWebViewFactory(EmbeddedWebViewFactory *inner) : inner_(inner) {}
    EmbeddedWebView *createWebView(QWidget *parent) override { return counted(inner_->createWebView(parent)); }

private:
    EmbeddedWebViewFactory *inner_;
};

// One wrapper per factory of the library, so that loading twice gives the same factory.
template <typename Tracked, typename Factory>
Factory *tracked(Factory *inner)
{
    if (!inner) {
        return nullptr;
    }
    static std::map<Factory *, std::unique_ptr<Tracked>> wrappers;
    auto &wrapper = wrappers[inner];
    if (!wrapper) {
        wrapper = std::make_unique<Tracked>(inner);
    }
    return wrapper.get();
}

} // namespace

QSet<QString> webEngineLibraryFiles()
{
    return WebEngineResidency::instance().libraries();
}

QString defaultWebEngineLibraryPath()
{
    // The directory of the library this function is in.
    Dl_info info{};
    static const int anchor = 0;
    QString directory;
    if (dladdr(&anchor, &info) != 0 && info.dli_fname) {
        directory = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    }
    return QDir(directory).filePath(QStringLiteral("vardek_webengine"));
}

WebEngineLibrary loadWebEngineLibrary(const QString &path)
{
    // What the engine brings counts from here: the OpenGL driver that its shared context loads
    // on a display (on a software renderer some 60 MB: libLLVM, the driver) stays with it.
    const bool first = !WebEngineResidency::instance().knowsItsLibraries();
    if (first) {
        WebEngineResidency::instance().loading();
    }
    shareOpenGLContextsWithTheWebEngine();
    // Never unloaded: page views and their moc data live in it until the process ends.
    QLibrary library(path);
    const bool loaded = library.load();
    if (first && loaded) {
        WebEngineResidency::instance().loaded();
    }
    if (!loaded) {
        return {nullptr, QStringLiteral("The web engine library could not be loaded: %1").arg(library.errorString())};
    }
    const auto entry = reinterpret_cast<VardekVisualEditorPageFactoryEntry>(
        library.resolve(kVisualEditorPageFactoryEntry));
    if (!entry) {
        return {nullptr, QStringLiteral("The web engine library has no page factory: %1").arg(library.errorString())};
    }
    VisualEditorPageFactory *factory = entry();
    if (!factory) {
        return {nullptr, QStringLiteral("The web engine library gave no page factory.")};
    }
    const auto webViews = reinterpret_cast<VardekEmbeddedWebViewFactoryEntry>(
        library.resolve(kEmbeddedWebViewFactoryEntry));
    return {tracked<TrackedPageFactory>(factory), {},
            tracked<TrackedWebViewFactory>(webViews ? webViews() : nullptr)};
}

} // namespace vardek
