/*
 * Answers whether a web view can be offered by testing for an executable helper file in up to
 * three places; the coroutine wraps that answer as a result.
 */
#include "core/webview/web_view_bootstrap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace vardek {

namespace {

bool isProgram(const QString &path)
{
    // A directory can have the executable bit too, hence the file test.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString InstalledWebEnginePresence::helperProgramName()
{
    return QStringLiteral("QtWebEngineProcess");
}

bool InstalledWebEnginePresence::isInstalled() const
{
    const QString configured = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    // A set variable decides alone: a wrong path there gives false even when a helper lies beside
    // the application.
    if (!configured.isEmpty()) {
        return isProgram(configured);
    }
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(helperProgramName());
    const QString installed =
        QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)).filePath(helperProgramName());
    return isProgram(beside) || isProgram(installed);
}

QCoro::Task<WebViewBootstrapResult> bootstrapWebView(std::shared_ptr<const WebEnginePresence> presence)
{
    // A null presence counts as not installed.
    co_return WebViewBootstrapResult{.available = presence && presence->isInstalled()};
}

} // namespace vardek
