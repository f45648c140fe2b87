#include "core/webview/web_engine_library.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>

#include <dlfcn.h>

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

} // namespace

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
    shareOpenGLContextsWithTheWebEngine();
    // Never unloaded: page views and their moc data live in it until the process ends.
    QLibrary library(path);
    if (!library.load()) {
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
    return {factory, {}, webViews ? webViews() : nullptr};
}

} // namespace vardek
