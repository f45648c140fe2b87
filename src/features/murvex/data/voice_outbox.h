#pragma once

// Voice notes that wait in the outbox: their late upload before a retry and the deletion of a
// message's voice files.

#include "features/murvex/domain/murvex_message.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::murvex {

class ChatLocalStore;
class MurvexRepository;

// Every attachment with no storage key and a local path is uploaded (presign, PUT) and gets its
// key. Throws "Chat is not ready to send this voice note." without a bot or organization id, and
// "Could not upload the voice note." without an upload slot; other failures pass on.
QCoro::Task<QList<MurvexAttachment>> uploadLocalVoices(QList<MurvexAttachment> attachments,
                                                       std::optional<QString> botId, QString groupId,
                                                       std::optional<QString> organizationId,
                                                       std::shared_ptr<MurvexRepository> repository);
// Deletes the local files of the attachments, one after the other; throws the first failure.
void deleteVoiceFiles(ChatLocalStore &store, const QList<MurvexAttachment> &attachments);

} // namespace vardek::murvex
