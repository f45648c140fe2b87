#pragma once

// The composer's attachments: the pending list that the strip above the field shows, and the
// pipeline that gets each accepted file to the chat service's storage (presign, then PUT straight
// to the upload address with progress and cancellation, one new address and one more PUT after a
// 403), from which a message takes its finished attachments. A file whose batch failed stays in
// the list, marked failed, until the user uploads it again or removes it. A recorded voice note
// goes through the same pipeline without entering the list.

#include "features/murvex/data/chat_upload_source.h"
#include "features/murvex/data/murvex_repository.h"
#include "features/murvex/domain/murvex_message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class Clock;
}

namespace vardek::murvex {

struct ChatPendingUpload {
    MurvexAttachment attachment;
    qint64 size = 0;
    std::shared_ptr<ChatUploadTicket> ticket = std::make_shared<ChatUploadTicket>();
    std::optional<QByteArray> preview;
    double progress = 0;
    bool removed = false;
    bool done = false;
    // Its batch failed before it was done; `retry` uploads it again.
    bool failed = false;
    // What a retry uploads again, and where.
    ChatSourceFile source;
    QString botId;
    QString organizationId;
    std::optional<QString> contentType;
};

// What the pending strip shows.
struct ChatPendingStripInput {
    QList<MurvexAttachment> attachments;
    QHash<QString, QByteArray> previews;
    QHash<QString, qint64> sizes;
    // Only uploads running now.
    QHash<QString, double> progress;
    // The uploads that failed (shown with a retry).
    QSet<QString> failed;
};

class ChatUploadQueue : public QObject {
    Q_OBJECT
public:
    ChatUploadQueue(std::shared_ptr<MurvexRepository> repository, Clock &clock, QString groupId,
                    QObject *parent = nullptr);

    // Accepts what fits (25 MiB a file, 8 pending), shows the notes, and uploads. With `queue` the
    // accepted files appear in the pending list at once; without it (a voice note) the caller uses
    // the answer. The answer: the finished attachments in file order, empty when the batch failed.
    QCoro::Task<QList<MurvexAttachment>> upload(QString botId, QList<ChatSourceFile> files, QString organizationId,
                                                std::optional<QString> contentType = std::nullopt,
                                                std::optional<int> durationSec = std::nullopt, bool queue = true);
    // The same for files picked from the disk (their names and sizes as the disk tells them now).
    QCoro::Task<QList<MurvexAttachment>> uploadPaths(QString botId, QStringList paths, QString organizationId);
    // Drops the first pending upload with the attachment's storage key and cancels its PUT.
    void remove(const MurvexAttachment &attachment);
    // Uploads a failed pending upload again (the first with the attachment's storage key).
    QCoro::Task<> retry(MurvexAttachment attachment);
    // Empties the list (after a send).
    void clear();

    const QList<std::shared_ptr<ChatPendingUpload>> &pending() const { return pending_; }
    bool isEmpty() const { return pending_.isEmpty(); }
    // An upload is running.
    bool anyUnfinished() const;
    // An upload failed and waits for a retry or its removal.
    bool anyFailed() const;
    // The attachments of the uploads that are done and not removed, in list order.
    QList<MurvexAttachment> finished() const;
    ChatPendingStripInput stripInput() const;

signals:
    void changed();
    // A floating notice (limits, unreadable files).
    void notice(const QString &text);
    // A failed batch, for the error presenter.
    void failed(std::exception_ptr error);

private:
    QCoro::Task<QList<MurvexAttachment>> uploadAccepted(QList<ChatSourceFile> files,
                                                        QList<std::shared_ptr<ChatPendingUpload>> batch,
                                                        QString botId, std::optional<QString> contentType,
                                                        std::optional<int> durationSec, QString organizationId,
                                                        bool queue);

    std::shared_ptr<MurvexRepository> repository_;
    Clock &clock_;
    QString groupId_;
    QList<std::shared_ptr<ChatPendingUpload>> pending_;
};

} // namespace vardek::murvex
