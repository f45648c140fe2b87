#include "platform/app_directories.h"

#include <QDir>
#include <QStandardPaths>

namespace vardek {

StandardAppDirectories::StandardAppDirectories()
    // QTemporaryDir makes the folder with owner-only permissions (0700).
    : temporary_(QDir(QDir::tempPath()).filePath(QStringLiteral("halvora-vardek-XXXXXX")))
{
}

QString StandardAppDirectories::applicationSupport() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty() || !QDir().mkpath(path)) {
        return QString();
    }
    return path;
}

QString StandardAppDirectories::temporary() const
{
    return temporary_.isValid() ? temporary_.path() : QString();
}

} // namespace vardek
