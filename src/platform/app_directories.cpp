#include "platform/app_directories.h"

#include "platform/launch_steps.h"

#include <QDir>
#include <QStandardPaths>

namespace vardek {

QString StandardAppDirectories::applicationSupport() const
{
    return launch::applicationSupportFolder();
}

QString StandardAppDirectories::temporary() const
{
    // Asked for from workers too (recordings, copies): made once.
    std::call_once(made_, [this] {
        // QTemporaryDir makes the folder with owner-only permissions (0700).
        temporary_.emplace(QDir(QDir::tempPath()).filePath(QStringLiteral("halvora-vardek-XXXXXX")));
    });
    return temporary_->isValid() ? temporary_->path() : QString();
}

} // namespace vardek
