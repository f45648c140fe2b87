#include "core/webview/web_engine_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace vardek {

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
