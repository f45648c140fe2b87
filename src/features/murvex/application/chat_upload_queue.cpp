/*
 * Sends chat files to storage and keeps the list of those shown as pending. Chosen files pass the
 * acceptance rules, get a pending entry each if queued, and then go through one shared routine
 * that asks for upload addresses and sends the files one after another; a retry enters at that
 * same routine. The running coroutine and the list share the entries by pointer, so removing one
 * in the list is seen by the upload through its removed flag and ticket. Finished entries stay
 * listed until they are removed or the list is cleared.
 */
#include "features/murvex/application/chat_upload_queue.h"

#include "core/async/clock.h"
#include "core/network/api_exception.h"
#include "features/murvex/domain/chat_upload_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace vardek::murvex {

namespace {

// The parameters are taken by value so that they live in the coroutine's frame while the transfer
// is suspended. Bytes already in memory are preferred over the path.
QCoro::Task<> putSource(std::shared_ptr<MurvexRepository> repository, QString address, ChatSourceFile file,
                        QString contentType, std::function<void(qint64, qint64)> onProgress,
                        std::shared_ptr<ChatUploadTicket> ticket)
{
    if (file.bytes) {
        co_await repository->putUpload(std::move(address), *file.bytes, std::move(contentType), std::move(onProgress),
                                       std::move(ticket));
    } else {
        // A picked file goes out streamed from the disk.
        co_await repository->putUploadFile(std::move(address), file.path.value_or(QString()), std::move(contentType),
                                           std::move(onProgress), std::move(ticket));
    }
}

} // namespace

ChatUploadQueue::ChatUploadQueue(std::shared_ptr<MurvexRepository> repository, Clock &clock, QString groupId,
                                 QObject *parent)
    : QObject(parent), repository_(std::move(repository)), clock_(clock), groupId_(std::move(groupId))
{
}

// A failed upload counts as settled here, since nothing is running for it until a retry.
bool ChatUploadQueue::anyUnfinished() const
{
    for (const auto &upload : pending_) {
        if (!upload->done && !upload->failed) {
            return true;
        }
    }
    return false;
}

bool ChatUploadQueue::anyFailed() const
{
    for (const auto &upload : pending_) {
        if (upload->failed) {
            return true;
        }
    }
    return false;
}

QList<MurvexAttachment> ChatUploadQueue::finished() const
{
    QList<MurvexAttachment> out;
    for (const auto &upload : pending_) {
        if (upload->done && !upload->removed) {
            out.append(upload->attachment);
        }
    }
    return out;
}

// Each entry's key appears under failed or under progress, or under neither once it is done. The
// key is the local placeholder until the upload finishes and the service's key after that.
ChatPendingStripInput ChatUploadQueue::stripInput() const
{
    ChatPendingStripInput input;
    for (const auto &upload : pending_) {
        const QString &key = upload->attachment.storageKey;
        input.attachments.append(upload->attachment);
        if (upload->preview) {
            input.previews.insert(key, *upload->preview);
        }
        input.sizes.insert(key, upload->size);
        if (upload->failed) {
            input.failed.insert(key);
        } else if (!upload->done) {
            input.progress.insert(key, upload->progress);
        }
    }
    return input;
}

QCoro::Task<QList<MurvexAttachment>> ChatUploadQueue::uploadPaths(QString botId, QStringList paths,
                                                                  QString organizationId)
{
    QList<ChatSourceFile> files;
    for (const QString &path : paths) {
        files.append(chatSourceFromPath(path));
    }
    return upload(std::move(botId), std::move(files), std::move(organizationId));
}

void ChatUploadQueue::remove(const MurvexAttachment &attachment)
{
    for (qsizetype i = 0; i < pending_.size(); ++i) {
        if (pending_[i]->attachment.storageKey == attachment.storageKey) {
            const std::shared_ptr<ChatPendingUpload> upload = pending_.takeAt(i);
            // A running batch holds its own pointer to this entry. The flag makes it skip the file
            // or drop its result, and the ticket is how a PUT already under way learns of the
            // removal.
            upload->removed = true;
            upload->ticket->cancel();
            emit changed();
            return;
        }
    }
}

QCoro::Task<> ChatUploadQueue::retry(MurvexAttachment attachment)
{
    std::shared_ptr<ChatPendingUpload> upload;
    for (const auto &candidate : pending_) {
        if (candidate->attachment.storageKey == attachment.storageKey) {
            upload = candidate;
            break;
        }
    }
    // Only a failed entry can be sent again; an unknown key, a running upload or a finished one is
    // left alone, so a second tap while the retry runs does nothing.
    if (!upload || !upload->failed) {
        co_return;
    }
    upload->failed = false;
    upload->progress = 0;
    // The new attempt gets its own ticket, which uploadAccepted() reads from the entry and
    // remove() can cancel.
    upload->ticket = std::make_shared<ChatUploadTicket>();
    emit changed();
    QList<ChatSourceFile> files;
    files.append(upload->source);
    QList<std::shared_ptr<ChatPendingUpload>> batch;
    batch.append(upload);
    const std::optional<int> noDuration;
    // Goes past the acceptance check in upload(), because the entry was accepted before and
    // already counts in pending_.
    co_await uploadAccepted(std::move(files), std::move(batch), upload->botId, upload->contentType, noDuration,
                            upload->organizationId, true);
}

void ChatUploadQueue::clear()
{
    if (pending_.isEmpty()) {
        return;
    }
    pending_.clear();
    emit changed();
}

QCoro::Task<QList<MurvexAttachment>> ChatUploadQueue::upload(QString botId, QList<ChatSourceFile> files,
                                                             QString organizationId, std::optional<QString> contentType,
                                                             std::optional<int> durationSec, bool queue)
{
    QList<qint64> sizes;
    for (const ChatSourceFile &file : files) {
        sizes.append(file.size);
    }
    // The entries already listed are passed along with the new sizes, finished and failed ones
    // included.
    const ChatUploadAcceptance acceptance = acceptChatUploads(sizes, int(pending_.size()));
    if (acceptance.accepted.isEmpty()) {
        emit notice(acceptance.refusal());
        co_return QList<MurvexAttachment>();
    }
    if (!acceptance.notes.isEmpty()) {
        emit notice(acceptance.notes.join(QLatin1Char(' ')));
    }
    QList<ChatSourceFile> accepted;
    // The rules answer with indexes into files: 0 and 2 out of three files keep the first and the
    // third, in that order.
    for (const int index : acceptance.accepted) {
        accepted.append(files[index]);
    }
    QList<std::shared_ptr<ChatPendingUpload>> batch;
    if (queue) {
        const qint64 micros = clock_.nowUtc().toMSecsSinceEpoch() * 1000;
        for (int i = 0; i < accepted.size(); ++i) {
            const ChatSourceFile &file = accepted[i];
            const QString type = contentType.value_or(chatContentTypeFor(QString(), file.name));
            auto upload = std::make_shared<ChatPendingUpload>();
            // A local key to tell the entries apart until the service gives one. The index
            // separates files of one batch, as in local-file-1700000000123000-0 and
            // local-file-1700000000123000-1.
            upload->attachment.storageKey = QStringLiteral("local-file-%1-%2").arg(micros).arg(i);
            upload->attachment.mimeType = type;
            upload->attachment.kind = kindForMime(type);
            upload->attachment.name = file.name;
            upload->size = file.size;
            upload->source = file;
            upload->botId = botId;
            upload->organizationId = organizationId;
            upload->contentType = contentType;
            // Only images already in memory get a preview at once; one picked from disk gets it in
            // uploadAccepted(), just before it is sent.
            if (upload->attachment.kind == QLatin1String("image") && file.bytes) {
                upload->preview = file.bytes;
            }
            pending_.append(upload);
            batch.append(upload);
        }
        emit changed();
    }
    co_return co_await uploadAccepted(std::move(accepted), std::move(batch), std::move(botId), std::move(contentType),
                                      durationSec, std::move(organizationId), queue);
}

// Sends the files in order and returns the attachments that made it. files, types, elements and
// the addresses share one index, and batch does too when queue is true; otherwise it is empty and
// pending_ is not touched. Errors do not leave as exceptions: they are caught, reported through
// failed() and turned into an empty result.
QCoro::Task<QList<MurvexAttachment>> ChatUploadQueue::uploadAccepted(QList<ChatSourceFile> files,
                                                                     QList<std::shared_ptr<ChatPendingUpload>> batch,
                                                                     QString botId, std::optional<QString> contentType,
                                                                     std::optional<int> durationSec,
                                                                     QString organizationId, bool queue)
{
    // The queue may be destroyed while a request is awaited. The guarded pointer shows that, and
    // the local copies of the repository and group id let the upload go on without reading
    // members.
    QPointer<ChatUploadQueue> self(this);
    auto repository = repository_;
    const QString groupId = groupId_;
    QList<MurvexAttachment> result;
    QStringList unreadable;
    std::exception_ptr failure;

    QStringList types;
    QJsonArray elements;
    for (const ChatSourceFile &file : files) {
        const QString type = contentType.value_or(chatContentTypeFor(QString(), file.name));
        types.append(type);
        elements.append(QJsonObject{{QStringLiteral("filename"), file.name},
                                    {QStringLiteral("contentType"), type},
                                    {QStringLiteral("sizeBytes"), double(file.size)}});
    }

    try {
        const QList<MurvexPresignedFile> addresses =
            co_await repository->presignAttachments(botId, elements, groupId, organizationId);
        for (int i = 0; i < addresses.size() && i < files.size(); ++i) {
            const std::shared_ptr<ChatPendingUpload> upload = queue && i < batch.size() ? batch[i] : nullptr;
            const std::shared_ptr<ChatUploadTicket> ticket = upload ? upload->ticket : std::make_shared<ChatUploadTicket>();
            // The user may have removed this file while earlier ones were being sent.
            if ((upload && upload->removed) || ticket->cancelled()) {
                continue;
            }
            const ChatSourceFile &file = files[i];
            const QString &type = types[i];
            const QString kind = kindForMime(type);
            if (!chatSourceReadable(file)) {
                unreadable.append(file.name);
                // Marked removed so that the clean-up drops it even if the batch fails later; the
                // file is named in a notice instead.
                if (upload) {
                    upload->removed = true;
                }
                continue;
            }
            if (kind == QLatin1String("image") && upload && !upload->preview && self) {
                upload->preview = bytesOf(file);
                emit self->changed();
            }
            // The weak pointer keeps the progress callback from holding the entry alive. A report
            // of 300 out of 1200 sets 0.25, and a total of 0 is ignored, which avoids dividing by
            // it.
            const std::weak_ptr<ChatPendingUpload> weakUpload = upload;
            const std::function<void(qint64, qint64)> onProgress = [self, weakUpload](qint64 sent, qint64 total) {
                const auto upload = weakUpload.lock();
                if (total > 0 && self && upload) {
                    upload->progress = std::clamp(double(sent) / double(total), 0.0, 1.0);
                    emit self->changed();
                }
            };
            MurvexPresignedFile slot = addresses[i];
            bool forbidden = false;
            // C++ does not allow co_await inside a catch block, so the exception is kept here and
            // the second attempt is made after the handler.
            std::exception_ptr putFailure;
            try {
                co_await putSource(repository, slot.uploadUrl, file, type, onProgress, ticket);
            } catch (const ApiException &error) {
                // An error after a cancel is the expected result of the removal, so the next file
                // goes on.
                if (ticket->cancelled()) {
                    continue;
                }
                forbidden = error.statusCode() == 403;
                putFailure = std::current_exception();
            }
            // Any refusal other than 403 ends the whole batch through the outer catch, and the
            // files after this one are not tried.
            if (putFailure && !forbidden) {
                std::rethrow_exception(putFailure);
            }
            if (forbidden) {
                // The upload address went stale: one new address for this file, one more PUT.
                const QJsonArray one{elements[i]};
                const QList<MurvexPresignedFile> again =
                    co_await repository->presignAttachments(botId, one, groupId, organizationId);
                if (again.isEmpty() || ticket->cancelled()) {
                    // Without a new address the original 403 is what gets reported.
                    std::rethrow_exception(putFailure);
                }
                slot = again.first();
                // A second failure here is not retried; it goes to the outer catch.
                co_await putSource(repository, slot.uploadUrl, file, type, onProgress, ticket);
            }
            // The PUT may have completed even though the user removed the file meanwhile, so its
            // result is dropped.
            if ((upload && upload->removed) || ticket->cancelled()) {
                continue;
            }
            MurvexAttachment done;
            done.storageKey = slot.key;
            done.mimeType = type;
            done.kind = kind;
            done.name = durationSec ? QStringLiteral("voice.m4a") : file.name;
            if (kind == QLatin1String("audio") && durationSec) {
                done.durationSec = durationSec;
            }
            // A result must carry a key from the service, never one that looks like a local
            // placeholder.
            if (done.storageKey.startsWith(QLatin1String("local-file-"))) {
                continue;
            }
            result.append(done);
            if (upload && self) {
                // The service's key replaces the placeholder, so from here on remove() finds the
                // entry only by the new key.
                upload->attachment = done;
                upload->done = true;
                upload->progress = 1;
                emit self->changed();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // With the queue gone no signal may be emitted and pending_ no longer exists.
    if (!self) {
        co_return failure ? QList<MurvexAttachment>() : result;
    }
    if (!failure && !unreadable.isEmpty()) {
        emit notice(unreadableFilesNotice(unreadable));
    }
    if (failure) {
        bool cancelled = false;
        for (const auto &upload : batch) {
            // One cancelled ticket in the batch is enough to keep failed() from being emitted.
            cancelled = cancelled || upload->ticket->cancelled();
        }
        if (!cancelled) {
            emit failed(failure);
        }
        // The caller gets nothing from a failed batch, but files that were done before the error
        // stay in pending_ and finished() still returns them.
        result.clear();
    }
    if (queue) {
        // The files of a failed batch that were not done stay, marked failed, to be sent again;
        // unreadable ones and ones the user removed go.
        bool changedList = false;
        for (const auto &upload : batch) {
            // If the second of three files fails, the first stays done and the second and third
            // are marked failed. The contains() check leaves out entries that clear() took off the
            // list in the meantime.
            if (failure && !upload->done && !upload->removed && !upload->ticket->cancelled() && pending_.contains(upload)) {
                upload->failed = true;
                upload->progress = 0;
                changedList = true;
            }
        }
        const qsizetype before = pending_.size();
        // Only this batch's entries are dropped; those of other uploads still running are also
        // neither done nor failed and must stay.
        pending_.removeIf([&batch](const std::shared_ptr<ChatPendingUpload> &upload) {
            return !upload->done && !upload->failed && batch.contains(upload);
        });
        if (changedList || pending_.size() != before) {
            emit changed();
        }
    }
    co_return result;
}

} // namespace vardek::murvex
