#include "core/documents/document_viewer_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace vardek {

QString defaultDocumentViewerLibraryPath()
{
    // The directory of the library this function is in.
    Dl_info info{};
    static const int anchor = 0;
    QString directory;
    if (dladdr(&anchor, &info) != 0 && info.dli_fname) {
        directory = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    }
    return QDir(directory).filePath(QStringLiteral("vardek_pdf"));
}

DocumentViewerLibrary loadDocumentViewerLibrary(const QString &path)
{
    // Never unloaded: viewers and their moc data live in it until the process ends.
    QLibrary library(path);
    if (!library.load()) {
        return {nullptr, QStringLiteral("The document library could not be loaded: %1").arg(library.errorString())};
    }
    const auto entry = reinterpret_cast<VardekDocumentViewerFactoryEntry>(library.resolve(kDocumentViewerFactoryEntry));
    if (!entry) {
        return {nullptr, QStringLiteral("The document library has no viewer factory: %1").arg(library.errorString())};
    }
    DocumentViewerFactory *factory = entry();
    if (!factory) {
        return {nullptr, QStringLiteral("The document library gave no viewer factory.")};
    }
    return {factory, {}};
}

} // namespace vardek
