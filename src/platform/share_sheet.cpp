/*
 * Shares a file by opening its folder, or copies it to a place the user picks. The copy starts
 * only after the picker has answered, and it goes through QSaveFile, so the chosen path changes
 * only at the final commit.
 */
#include "platform/share_sheet.h"

#include "platform/file_picker.h"
#include "platform/url_launcher.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace vardek {

namespace {

void copyWhole(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        throw ShareError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    }
    // Any throw before commit() discards the temporary file behind this object and leaves an
    // existing target as it was.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        throw ShareError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    }
    // 1 MiB bounds the memory used: a file of 2.5 MiB is copied in three passes.
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        // An empty read counts as a failure only when the source reports an error.
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            throw ShareError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
        }
        if (target.write(chunk) != chunk.size()) {
            throw ShareError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
        }
    }
    if (!target.commit()) {
        throw ShareError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    }
}

} // namespace

DesktopShareSheet::DesktopShareSheet(std::shared_ptr<UrlLauncher> launcher, std::shared_ptr<FilePicker> picker)
    : launcher_(std::move(launcher)), picker_(std::move(picker))
{
}

bool DesktopShareSheet::shareFile(const QString &filePath)
{
    const QFileInfo file(filePath);
    // absolutePath() is the folder without the file name: "/home/u/a.m4a" opens "/home/u". A
    // missing file returns false before anything is launched.
    return file.exists() && launcher_->open(QUrl::fromLocalFile(file.absolutePath()));
}

QCoro::Task<QString> DesktopShareSheet::saveCopy(QString filePath, QString suggestedName)
{
    // Held by the frame: the sheet itself may be gone when the dialog answers.
    const std::shared_ptr<FilePicker> picker = picker_;
    FilePicker::SaveOptions options;
    options.title = QStringLiteral("Save a copy");
    options.suggestedName = std::move(suggestedName);
    const QString target = co_await picker->pickSaveLocation(std::move(options));
    if (target.isEmpty()) {
        co_return QString();
    }
    copyWhole(filePath, target);
    co_return target;
}

} // namespace vardek
