/*
 * Gives voice notes that exist only as local files a storage key, and removes such files on a
 * separate call. The upload takes attachments one at a time: read the file, ask the repository for
 * a slot, put the bytes there, then record the slot's key. Deletion looks at the local path alone,
 * so it also covers attachments that already have a key.
 */
#include "features/murvex/data/voice_outbox.h"

#include "features/murvex/data/chat_local_store.h"
#include "features/murvex/data/murvex_repository.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <stdexcept>

namespace vardek::murvex {

namespace {

bool awaitsUpload(const MurvexAttachment &a)
{
    return a.storageKey.isEmpty() && a.localPath && !a.localPath->isEmpty();
}

} // namespace

// The arguments are taken by value so that the coroutine owns them while it is suspended; new keys
// reach the caller only in the returned list.
QCoro::Task<QList<MurvexAttachment>> uploadLocalVoices(QList<MurvexAttachment> attachments,
                                                       std::optional<QString> botId, QString groupId,
                                                       std::optional<QString> organizationId,
                                                       std::shared_ptr<MurvexRepository> repository)
{
    // A list with nothing to upload returns before the id check, so such messages need neither a
    // bot nor an organization id.
    if (std::none_of(attachments.cbegin(), attachments.cend(), awaitsUpload)) {
        co_return attachments;
    }
    if (!botId || botId->isEmpty() || !organizationId || organizationId->isEmpty()) {
        throw std::runtime_error("Chat is not ready to send this voice note.");
    }
    for (MurvexAttachment &a : attachments) {
        if (!awaitsUpload(a)) {
            continue;
        }
        QFile file(*a.localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("Could not read the voice note.");
        }
        const QByteArray bytes = file.readAll();
        const QJsonArray files{QJsonObject{{QStringLiteral("filename"), a.name},
                                           {QStringLiteral("contentType"), a.mimeType},
                                           {QStringLiteral("sizeBytes"), bytes.size()}}};
        const QList<MurvexPresignedFile> uploadSlots =
            co_await repository->presignAttachments(*botId, files, groupId, *organizationId);
        if (uploadSlots.isEmpty()) {
            throw std::runtime_error("Could not upload the voice note.");
        }
        co_await repository->putUpload(uploadSlots.first().uploadUrl, bytes, a.mimeType);
        // Set only after the upload has completed without throwing, because a non-empty key makes
        // awaitsUpload skip the attachment.
        a.storageKey = uploadSlots.first().key;
    }
    co_return attachments;
}

void deleteVoiceFiles(ChatLocalStore &store, const QList<MurvexAttachment> &attachments)
{
    for (const MurvexAttachment &a : attachments) {
        if (a.localPath && !a.localPath->isEmpty()) {
            store.deleteVoice(*a.localPath);
        }
    }
}

} // namespace vardek::murvex
