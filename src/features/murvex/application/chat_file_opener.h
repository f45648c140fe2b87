#pragma once

// Opening a chat file attachment: its bytes are written under a safe name into a fresh folder of
// the run's private chat folder (0700; files 0600) and handed to the desktop when the type is
// allowed (documents, media, archives, plain text); any other file (scripts, desktop entries,
// programs, unknown types) opens its folder instead, so nothing received runs by a click.
//
// `ChatStoredFileState` is the file card's state: one download at a time, the size once known,
// "Open" after the first success, and "Couldn’t open this file." on failure.

#include "features/murvex/domain/murvex_message.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vardek {
class UrlLauncher;
}

namespace vardek::murvex {

inline constexpr char16_t kChatFileOpenFailed[] = u"Couldn’t open this file.";

class ChatFileOpenError : public std::runtime_error {
public:
    explicit ChatFileOpenError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The run's private folder for playback copies and opened files (created 0700 on first use).
QString chatRunFolder();

// Writes and opens; returns the written file's path. Throws ChatFileOpenError with
// "Couldn’t open this file." when the desktop refuses, or with the file system's error.
QString openChatBytes(UrlLauncher &launcher, const QString &folder, const QString &title, const QByteArray &bytes);

class ChatStoredFileState : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<QCoro::Task<QByteArray>(QString storageKey)> bytes;
        UrlLauncher *launcher = nullptr;
        QString folder;
    };
    ChatStoredFileState(MurvexAttachment attachment, Dependencies dependencies, QObject *parent = nullptr);

    // The Download / Open button.
    QCoro::Task<> open();

    bool opening() const { return opening_; }
    bool downloaded() const { return downloaded_; }
    std::optional<qint64> byteCount() const { return byteCount_; }
    QString actionTooltip() const;
    const MurvexAttachment &attachment() const { return attachment_; }

signals:
    void changed();
    void failed(const QString &message);

private:
    MurvexAttachment attachment_;
    Dependencies deps_;
    bool opening_ = false;
    bool downloaded_ = false;
    std::optional<qint64> byteCount_;
};

} // namespace vardek::murvex
