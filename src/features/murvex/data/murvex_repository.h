#pragma once

// The REST operations of the chat service, one method each, over MurvexClient. Ids go into paths
// percent-encoded as one segment; a presigned upload address is used as given.

#include "features/murvex/domain/murvex_message.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class MurvexClient;
}

namespace vardek::murvex {

// The chat service does not know the course's chat group.
class CourseChatUnavailable : public std::exception {
public:
    const char *what() const noexcept override { return "course chat unavailable"; }
};

// An upload the user may cancel (the composer's pending attachment).
class ChatUploadTicket {
public:
    bool cancelled() const { return cancelled_; }
    void cancel()
    {
        cancelled_ = true;
        if (abort_) {
            abort_();
        }
    }
    // Keeps the upload's cancel operation; calls it at once when already cancelled.
    void bindAbort(std::function<void()> abort)
    {
        abort_ = std::move(abort);
        if (cancelled_ && abort_) {
            abort_();
        }
    }

private:
    bool cancelled_ = false;
    std::function<void()> abort_;
};

class MurvexRepository {
public:
    virtual ~MurvexRepository() = default;

    virtual QCoro::Task<MurvexMessagePage> listMessages(QString groupId, std::optional<QString> cursor = std::nullopt,
                                                        std::optional<QString> around = std::nullopt) = 0;
    virtual QCoro::Task<MurvexMessage> sendMessage(QList<MurvexAttachment> attachments, QString content, QString groupId,
                                                   std::optional<QString> replyToId = std::nullopt) = 0;
    virtual QCoro::Task<MurvexMessage> editMessage(QString content, QString groupId, QString messageId,
                                                   std::optional<QList<MurvexAttachment>> attachments = std::nullopt) = 0;
    virtual QCoro::Task<> deleteMessage(QString groupId, QString messageId) = 0;
    virtual QCoro::Task<QList<MurvexMessage>> searchMessages(QString groupId, QString query) = 0;
    // Never fails.
    virtual QCoro::Task<> signalTyping(QString groupId) = 0;
    // Throws CourseChatUnavailable for a 404 or an answer that is not an object.
    virtual QCoro::Task<MurvexGroup> group(QString groupId) = 0;
    virtual QCoro::Task<MurvexRealtimeHandle> realtimeToken() = 0;
    virtual QCoro::Task<QList<MurvexPresignedFile>> presignAttachments(QString botId, QJsonArray files, QString groupId,
                                                                       QString organizationId) = 0;
    virtual QCoro::Task<> putUpload(QString address, QByteArray bytes, QString contentType,
                                    std::function<void(qint64, qint64)> onProgress = {},
                                    std::shared_ptr<ChatUploadTicket> ticket = nullptr) = 0;
    // The same PUT streamed from a local file (a picked attachment). The default reads the file
    // whole and calls putUpload.
    virtual QCoro::Task<> putUploadFile(QString address, QString path, QString contentType,
                                        std::function<void(qint64, qint64)> onProgress = {},
                                        std::shared_ptr<ChatUploadTicket> ticket = nullptr);
    virtual QCoro::Task<QByteArray> fetchStorage(QString storageKey) = 0;
    virtual QCoro::Task<> discardDraft(QString draftId) = 0;
    virtual QCoro::Task<QJsonValue> approveDraft(QString content, QString conversationId, QString messageId) = 0;
};

class MurvexRepositoryImpl final : public MurvexRepository {
public:
    explicit MurvexRepositoryImpl(std::shared_ptr<MurvexClient> client);

    QCoro::Task<MurvexMessagePage> listMessages(QString groupId, std::optional<QString> cursor = std::nullopt,
                                                std::optional<QString> around = std::nullopt) override;
    QCoro::Task<MurvexMessage> sendMessage(QList<MurvexAttachment> attachments, QString content, QString groupId,
                                           std::optional<QString> replyToId = std::nullopt) override;
    QCoro::Task<MurvexMessage> editMessage(QString content, QString groupId, QString messageId,
                                           std::optional<QList<MurvexAttachment>> attachments = std::nullopt) override;
    QCoro::Task<> deleteMessage(QString groupId, QString messageId) override;
    QCoro::Task<QList<MurvexMessage>> searchMessages(QString groupId, QString query) override;
    QCoro::Task<> signalTyping(QString groupId) override;
    QCoro::Task<MurvexGroup> group(QString groupId) override;
    QCoro::Task<MurvexRealtimeHandle> realtimeToken() override;
    QCoro::Task<QList<MurvexPresignedFile>> presignAttachments(QString botId, QJsonArray files, QString groupId,
                                                               QString organizationId) override;
    QCoro::Task<> putUpload(QString address, QByteArray bytes, QString contentType,
                            std::function<void(qint64, qint64)> onProgress = {},
                            std::shared_ptr<ChatUploadTicket> ticket = nullptr) override;
    QCoro::Task<> putUploadFile(QString address, QString path, QString contentType,
                                std::function<void(qint64, qint64)> onProgress = {},
                                std::shared_ptr<ChatUploadTicket> ticket = nullptr) override;
    QCoro::Task<QByteArray> fetchStorage(QString storageKey) override;
    QCoro::Task<> discardDraft(QString draftId) override;
    QCoro::Task<QJsonValue> approveDraft(QString content, QString conversationId, QString messageId) override;

    // A page answer: an object with a "messages" list, "pendingTriages" and "nextCursor", or a bare
    // list. Anything else (no answer body, text that is not JSON, an object without its list) is
    // an ApiException: a history that cannot be read is no empty history.
    static MurvexMessagePage readPage(const QJsonValue &payload);

private:
    std::shared_ptr<MurvexClient> client_;
};

// One id as a path segment.
QString chatPathSegment(const QString &id);

} // namespace vardek::murvex
