/*
 * Writes the bytes of a chat attachment to a fresh private folder and hands the result to the
 * system's launcher. ChatStoredFileState drives this for one attachment: open() awaits the bytes,
 * calls openChatBytes and reports through changed() and failed(). openChatBytes signals each
 * failure by throwing, and open() turns whatever was thrown into one message for the user.
 */
#include "features/murvex/application/chat_file_opener.h"

#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "platform/url_launcher.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

namespace vardek::murvex {

namespace {

constexpr QFileDevice::Permissions kPrivateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

QString chatRunFolder()
{
    // QTemporaryDir creates the folder 0700 with an unpredictable name. Opened files stay after
    // the run (a viewer may still show them); the system's temporary folder is cleaned by the OS.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vardek-chat-XXXXXX"));
    // Runs once, on the first call. Without it the static folder would be deleted with its files
    // when the program ends.
    static const bool kept = [] {
        folder.setAutoRemove(false);
        return true;
    }();
    Q_UNUSED(kept);
    return folder.path();
}

QString openChatBytes(UrlLauncher &launcher, const QString &folder, const QString &title, const QByteArray &bytes)
{
    const QString parent = folder + QStringLiteral("/chat-") + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    QString dirPath = parent;
    // mkpath also succeeds on a folder that exists, so a free name is searched first. Two opens in
    // the same millisecond share a parent name, and the second gets "-1" at its end.
    for (int n = 1; QFileInfo::exists(dirPath); ++n) {
        dirPath = parent + QLatin1Char('-') + QString::number(n);
    }
    if (!QDir().mkpath(dirPath) || !QFile::setPermissions(dirPath, kPrivateFolder)) {
        throw ChatFileOpenError(QStringLiteral("The folder %1 could not be created.").arg(dirPath));
    }
    const QString path = dirPath + QLatin1Char('/') + chatSafeFileName(title);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw ChatFileOpenError(file.errorString());
    }
    // Set while QSaveFile still writes to its temporary file, before any content goes in; the call
    // after the commit applies the same permissions to the final path.
    file.setPermissions(kPrivateFile);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw ChatFileOpenError(file.errorString());
    }
    QFile::setPermissions(path, kPrivateFile);
    // A file that chatFileMayLaunch turns down is not started; its folder is opened instead. The
    // file's path is returned in both cases.
    const QString target = chatFileMayLaunch(path) ? path : dirPath;
    if (!launcher.open(QUrl::fromLocalFile(target))) {
        throw ChatFileOpenError(QString::fromUtf16(kChatFileOpenFailed));
    }
    return path;
}

ChatStoredFileState::ChatStoredFileState(MurvexAttachment attachment, Dependencies dependencies, QObject *parent)
    : QObject(parent), attachment_(std::move(attachment)), deps_(std::move(dependencies))
{
}

QString ChatStoredFileState::actionTooltip() const
{
    return downloaded_ ? QStringLiteral("Open") : QStringLiteral("Download");
}

QCoro::Task<> ChatStoredFileState::open()
{
    // A second click during a running open does nothing. A finished download does not end the
    // method early: the bytes are asked for again and written to a new folder.
    if (opening_) {
        co_return;
    }
    // The object may be destroyed while the bytes are awaited, so no member may be touched after
    // the await, in the catch block too, until this pointer has been checked.
    QPointer<ChatStoredFileState> self(this);
    opening_ = true;
    emit changed();
    try {
        const QByteArray bytes = co_await deps_.bytes(attachment_.storageKey);
        if (!self) {
            co_return;
        }
        openChatBytes(*deps_.launcher, deps_.folder, chatFileTitle(attachment_), bytes);
        opening_ = false;
        downloaded_ = true;
        byteCount_ = bytes.size();
        emit changed();
    } catch (...) {
        if (!self) {
            co_return;
        }
        // downloaded_ keeps its value, so a failed reopening still offers "Open".
        opening_ = false;
        emit changed();
        emit failed(QString::fromUtf16(kChatFileOpenFailed));
    }
}

} // namespace vardek::murvex
