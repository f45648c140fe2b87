/*
 * Each chat operation here becomes one HTTP call through MurvexClient, with its JSON answer read
 * into the domain types. The helpers at the top write request bodies with a fixed member order,
 * and readPage and readSentMessage read the answers that come in more than one shape. The methods
 * are coroutines: they take parameters by value and copy client_ into a local first, so nothing
 * they use after a suspension depends on the caller or the repository still being there. How
 * strictly an answer is read differs: history and search throw on an unreadable one, presigning
 * gives an empty list, sending and editing build a local message, and the typing signal drops its
 * errors.
 */
#include "features/murvex/data/murvex_repository.h"

#include "core/network/json_read.h"
#include "core/network/json_write.h"
#include "core/network/murvex_client.h"

#include <QFile>
#include <QJsonObject>
#include <QUrl>

namespace vardek::murvex {

namespace {

// Sent as the "limit" of a history request; readPage takes whatever number of messages comes back
// and does not compare it with this.
constexpr int kPageLimit = 50;

QString groupPath(const QString &groupId)
{
    // An id "a/b" gives "/api/groups/a%2Fb", so the slash in it does not start a new segment.
    return QStringLiteral("/api/groups/") + chatPathSegment(groupId);
}

// A JSON list of already written values.
QByteArray encodedList(const QList<QByteArray> &values)
{
    // The values are copied in unchanged, so each must already be a complete JSON text. The values
    // 1 and 2 give [1,2], and an empty list gives [].
    QByteArray out("[");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += values.at(i);
    }
    out += ']';
    return out;
}

// The wire form of an attachment: "storageKey", "mimeType", "kind", "name", then "durationSec"
// and "posterKey" when set.
QByteArray wireAttachment(const MurvexAttachment &attachment)
{
    json::OrderedJsonObject wire;
    wire.add(u"storageKey", attachment.storageKey)
        .add(u"mimeType", attachment.mimeType)
        .add(u"kind", attachment.kind)
        .add(u"name", attachment.name);
    // The test is for presence, not for the value: a duration of 0 that is set is still written.
    if (attachment.durationSec) {
        wire.add(u"durationSec", QJsonValue(*attachment.durationSec));
    }
    if (attachment.posterKey) {
        wire.add(u"posterKey", *attachment.posterKey);
    }
    return wire.toJson();
}

QByteArray wireAttachments(const QList<MurvexAttachment> &attachments)
{
    // The result is a finished JSON text, so it goes into a body with addEncoded. No attachments
    // give [], which editMessage relies on to send an empty list.
    QList<QByteArray> list;
    for (const MurvexAttachment &a : attachments) {
        list.append(wireAttachment(a));
    }
    return encodedList(list);
}

// An upload request entry as the service expects it: "filename", "contentType", "sizeBytes",
// then any other member the caller gave (in name order).
QByteArray wireUploadEntry(const QJsonValue &entry)
{
    // An entry that is not an object is written as it stands, so the list sent has as many
    // entries, in the same order, as the one given.
    if (!entry.isObject()) {
        QByteArray out;
        json::writeValue(out, entry);
        return out;
    }
    const QJsonObject object = entry.toObject();
    static const QStringList leading{QStringLiteral("filename"), QStringLiteral("contentType"),
                                     QStringLiteral("sizeBytes")};
    json::OrderedJsonObject wire;
    // A leading member the caller left out is skipped, not written as null.
    for (const QString &key : leading) {
        if (object.contains(key)) {
            wire.add(key, object.value(key));
        }
    }
    // QJsonObject iterates in key order, and the leading keys are left out here so that no member
    // is written twice. For example, {"alt", "filename", "sizeBytes"} is sent as filename,
    // sizeBytes, alt.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!leading.contains(it.key())) {
            wire.add(it.key(), it.value());
        }
    }
    return wire.toJson();
}

MurvexMessage readSentMessage(const QJsonValue &payload, const QString &content)
{
    if (payload.isObject()) {
        const QJsonObject object = payload.toObject();
        // The service may wrap the message as {"message": {...}} or answer with the message
        // itself. When "message" is missing or no object, the whole answer is read as the message.
        const QJsonValue message = object.value(u"message");
        return MurvexMessage::fromJson(message.isObject() ? message.toObject() : object);
    }
    // An answer that is no object still counts as success, so the caller gets a message made of
    // its own text. Its id "local" is set here and is the same for each such message, so it must
    // not be used as a key or sent back in a path.
    MurvexMessage local;
    local.id = QStringLiteral("local");
    local.content = content;
    return local;
}

QString requireText(const QJsonObject &object, QStringView key)
{
    return json::requireString(object, key);
}

// An answer without the list it should carry.
ApiException unreadableAnswer()
{
    // The exception is only built here; the callers throw it. The 502 is set by this code and does
    // not come from the response.
    return ApiException(ErrorCode::murvexUnavailable, QStringLiteral("Murvex returned an unexpected payload."), 502);
}

} // namespace

QString chatPathSegment(const QString &id)
{
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing. An id "a b/c?d"
    // becomes "a%20b%2Fc%3Fd" and cannot open another segment or a query.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

MurvexRepositoryImpl::MurvexRepositoryImpl(std::shared_ptr<MurvexClient> client) : client_(std::move(client)) {}

MurvexMessagePage MurvexRepositoryImpl::readPage(const QJsonValue &payload)
{
    MurvexMessagePage page;
    QJsonArray messages;
    if (payload.isArray()) {
        // A bare list carries no cursor, so nextCursor stays unset for it.
        messages = payload.toArray();
    } else if (!payload.isObject()) {
        throw unreadableAnswer();
    } else {
        const QJsonObject object = payload.toObject();
        const QJsonValue list = object.value(u"messages");
        // A cursor alone is not enough: without its list the object is refused before the cursor
        // is looked at.
        if (!list.isArray()) {
            throw unreadableAnswer();
        }
        messages = list.toArray();
        const QJsonValue triages = object.value(u"pendingTriages");
        if (triages.isArray()) {
            // The values read here are dropped and the page carries no triages, but whatever
            // fromJson throws for one of them leaves readPage and fails the page.
            for (const QJsonValue &entry : triages.toArray()) {
                if (entry.isObject()) {
                    (void)MurvexTriage::fromJson(entry.toObject());
                }
            }
        }
        const QJsonValue cursor = object.value(u"nextCursor");
        // An empty string, null or a number leaves nextCursor unset, the same as a missing member.
        if (cursor.isString() && !cursor.toString().isEmpty()) {
            page.nextCursor = cursor.toString();
        }
    }
    // Entries that are not objects are passed over and the rest keep their order, so a page can
    // hold fewer messages than the list had entries.
    for (const QJsonValue &entry : messages) {
        if (entry.isObject()) {
            page.messages.append(MurvexMessage::fromJson(entry.toObject()));
        }
    }
    return page;
}

QCoro::Task<MurvexMessagePage> MurvexRepositoryImpl::listMessages(QString groupId, std::optional<QString> cursor,
                                                                  std::optional<QString> around)
{
    // The copy keeps the client alive while the coroutine is suspended, even if the repository is
    // destroyed meanwhile. The other methods do the same and must not touch client_ after a
    // co_await.
    auto client = client_;
    QVariantMap query{{QStringLiteral("limit"), kPageLimit}};
    // An empty cursor counts as no cursor, and the same holds for around below. The two are tested
    // separately, so both are sent when both are given.
    if (cursor && !cursor->isEmpty()) {
        query.insert(QStringLiteral("cursor"), *cursor);
    }
    if (around && !around->isEmpty()) {
        query.insert(QStringLiteral("around"), *around);
    }
    const QJsonValue payload = co_await client->get(groupPath(groupId) + QStringLiteral("/messages"), query);
    co_return readPage(payload);
}

QCoro::Task<MurvexMessage> MurvexRepositoryImpl::sendMessage(QList<MurvexAttachment> attachments, QString content,
                                                             QString groupId, std::optional<QString> replyToId)
{
    auto client = client_;
    json::OrderedJsonObject body;
    body.add(u"content", content);
    // Here only presence counts: unlike the cursor above, an empty id that is set is still sent.
    if (replyToId) {
        body.add(u"replyToMessageId", *replyToId);
    }
    // With no attachments the member is left out, not sent as an empty list; editMessage differs
    // in this.
    if (!attachments.isEmpty()) {
        body.addEncoded(u"attachments", wireAttachments(attachments));
    }
    const QJsonValue payload = co_await client->post(groupPath(groupId) + QStringLiteral("/messages"), body);
    co_return readSentMessage(payload, content);
}

QCoro::Task<MurvexMessage> MurvexRepositoryImpl::editMessage(QString content, QString groupId, QString messageId,
                                                             std::optional<QList<MurvexAttachment>> attachments)
{
    auto client = client_;
    json::OrderedJsonObject body;
    body.add(u"content", chatWireContent(content));
    // An unset list leaves the member out, while an empty one is sent as [], so the service can
    // tell "not mentioned" from "none".
    if (attachments) {
        body.addEncoded(u"attachments", wireAttachments(*attachments));
    }
    const QJsonValue payload =
        co_await client->patch(groupPath(groupId) + QStringLiteral("/messages/") + chatPathSegment(messageId), body);
    MurvexMessage message = readSentMessage(payload, content);
    // When the answer does not mention attachments, the list just sent is put into the message, so
    // that the edited message does not appear to have lost them. A member that is present wins,
    // even when null or empty.
    if (attachments && payload.isObject()) {
        const QJsonObject object = payload.toObject();
        // This must pick the same object as readSentMessage does, or the check would look at
        // another object than the one the message was read from.
        const QJsonObject source = object.value(u"message").isObject() ? object.value(u"message").toObject() : object;
        if (!source.contains(u"attachments")) {
            message.attachments = *attachments;
        }
    }
    co_return message;
}

QCoro::Task<> MurvexRepositoryImpl::deleteMessage(QString groupId, QString messageId)
{
    auto client = client_;
    // The answer body is not looked at; a failed call reaches the caller as the exception of the
    // client.
    co_await client->del(groupPath(groupId) + QStringLiteral("/messages/") + chatPathSegment(messageId));
}

QCoro::Task<QList<MurvexMessage>> MurvexRepositoryImpl::searchMessages(QString groupId, QString query)
{
    auto client = client_;
    const QVariantMap parameters{{QStringLiteral("q"), query}};
    const QJsonValue payload = co_await client->get(groupPath(groupId) + QStringLiteral("/search"), parameters);
    // A body that is not JSON, no body, or an object without its list: a broken answer, not
    // "no hits".
    QJsonArray list;
    if (payload.isArray()) {
        list = payload.toArray();
    } else if (payload.isObject() && payload.toObject().value(u"messages").isArray()) {
        list = payload.toObject().value(u"messages").toArray();
    } else {
        throw unreadableAnswer();
    }
    // The hits keep the order of the answer, and entries that are not objects are skipped.
    QList<MurvexMessage> out;
    for (const QJsonValue &entry : list) {
        if (entry.isObject()) {
            out.append(MurvexMessage::fromJson(entry.toObject()));
        }
    }
    co_return out;
}

QCoro::Task<> MurvexRepositoryImpl::signalTyping(QString groupId)
{
    auto client = client_;
    // A lost typing signal must not disturb the caller, so whatever is thrown in here is dropped.
    // The task still ends only after the request has.
    try {
        co_await client->post(groupPath(groupId) + QStringLiteral("/typing"));
    } catch (...) {
    }
}

QCoro::Task<MurvexGroup> MurvexRepositoryImpl::group(QString groupId)
{
    auto client = client_;
    QJsonValue payload;
    bool notFound = false;
    try {
        payload = co_await client->get(groupPath(groupId));
    } catch (const ApiException &error) {
        // Only a 404 is turned into CourseChatUnavailable. A 500, for example, goes on as the
        // ApiException it was, so a service in trouble is not taken for a missing group.
        if (error.statusCode() != 404) {
            throw;
        }
        notFound = true;
    }
    if (notFound || !payload.isObject()) {
        throw CourseChatUnavailable();
    }
    co_return MurvexGroup::fromJson(payload.toObject());
}

QCoro::Task<MurvexRealtimeHandle> MurvexRepositoryImpl::realtimeToken()
{
    auto client = client_;
    const QJsonValue payload = co_await client->get(QStringLiteral("/api/realtime/token"));
    const QJsonObject object = json::expectObject(payload);
    // The values fill the handle by position, so token and url must stay in the order of its
    // fields.
    co_return MurvexRealtimeHandle{requireText(object, u"token"), requireText(object, u"url")};
}

QCoro::Task<QList<MurvexPresignedFile>> MurvexRepositoryImpl::presignAttachments(QString botId, QJsonArray files,
                                                                                 QString groupId, QString organizationId)
{
    auto client = client_;
    // The entries are encoded one by one in the order of files, then joined and added as finished
    // JSON. With no files the member is still sent, as [].
    QList<QByteArray> entries;
    for (const QJsonValue &entry : files) {
        entries.append(wireUploadEntry(entry));
    }
    json::OrderedJsonObject body;
    body.add(u"botId", botId).add(u"organizationId", organizationId).add(u"groupId", groupId);
    body.addEncoded(u"files", encodedList(entries));
    const QJsonValue payload = co_await client->post(QStringLiteral("/api/chat/attachments/presign"), body);
    QList<MurvexPresignedFile> out;
    // Unlike in readPage, an answer without an object or without its "files" list gives an empty
    // result and no exception, so the caller has to compare the count with what it asked for.
    if (!payload.isObject()) {
        co_return out;
    }
    const QJsonValue list = payload.toObject().value(u"files");
    if (!list.isArray()) {
        co_return out;
    }
    for (const QJsonValue &entry : list.toArray()) {
        // A skipped entry leaves no gap, so positions in the result need not match positions in
        // files.
        if (!entry.isObject()) {
            continue;
        }
        const QJsonObject object = entry.toObject();
        // Only uploadUrl and key are kept; contentType and name are read below just for the check,
        // and their values are dropped.
        MurvexPresignedFile file{requireText(object, u"uploadUrl"), requireText(object, u"key")};
        (void)requireText(object, u"contentType");
        (void)requireText(object, u"name");
        const QJsonValue publicUrl = object.value(u"publicUrl");
        // A missing member reads as undefined, which is neither text nor null, so it is refused
        // too. One such entry fails the whole call, including the files already read.
        if (!publicUrl.isString() && !publicUrl.isNull()) {
            throw JsonReadError(QStringLiteral("publicUrl"), QStringLiteral("expected text or null"));
        }
        out.append(file);
    }
    co_return out;
}

namespace {

MurvexClient::PutOptions uploadOptions(std::function<void(qint64, qint64)> onProgress,
                                       std::shared_ptr<ChatUploadTicket> ticket)
{
    MurvexClient::PutOptions options;
    options.onProgress = std::move(onProgress);
    // Without a ticket neither callback is set, and the upload cannot be cancelled from outside.
    if (ticket) {
        // Both callbacks hold the ticket by shared_ptr, so it lives as long as the options do,
        // even when the composer has let go of it. A ticket cancelled before the client binds its
        // abort operation calls that operation during the binding.
        options.bindAbort = [ticket](std::function<void()> abort) { ticket->bindAbort(std::move(abort)); };
        options.isCancelled = [ticket] { return ticket->cancelled(); };
    }
    return options;
}

} // namespace

QCoro::Task<> MurvexRepositoryImpl::putUpload(QString address, QByteArray bytes, QString contentType,
                                              std::function<void(qint64, qint64)> onProgress,
                                              std::shared_ptr<ChatUploadTicket> ticket)
{
    auto client = client_;
    MurvexClient::PutOptions options = uploadOptions(std::move(onProgress), std::move(ticket));
    const QUrl url(address);
    co_await client->putBytes(url, std::move(bytes), std::move(contentType), std::move(options));
}

QCoro::Task<> MurvexRepository::putUploadFile(QString address, QString path, QString contentType,
                                              std::function<void(qint64, qint64)> onProgress,
                                              std::shared_ptr<ChatUploadTicket> ticket)
{
    // The file is read into memory before the upload starts, so its full size counts against
    // memory. A file that does not open throws before putUpload is called.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ApiException(ErrorCode::unknown, QStringLiteral("Could not read the file."));
    }
    QByteArray bytes = file.readAll();
    // The file is closed before the await, so it is not held open for the length of the upload.
    file.close();
    co_await putUpload(std::move(address), std::move(bytes), std::move(contentType), std::move(onProgress),
                       std::move(ticket));
}

QCoro::Task<> MurvexRepositoryImpl::putUploadFile(QString address, QString path, QString contentType,
                                                  std::function<void(qint64, qint64)> onProgress,
                                                  std::shared_ptr<ChatUploadTicket> ticket)
{
    auto client = client_;
    MurvexClient::PutOptions options = uploadOptions(std::move(onProgress), std::move(ticket));
    const QUrl url(address);
    // The client gets the path and not the bytes, so a large file is not loaded here. Progress and
    // cancelling work through the same options as in putUpload.
    co_await client->putFile(url, std::move(path), std::move(contentType), std::move(options));
}

QCoro::Task<QByteArray> MurvexRepositoryImpl::fetchStorage(QString storageKey)
{
    auto client = client_;
    // The storage key travels as a query value, so it does not pass through chatPathSegment.
    const QVariantMap query{{QStringLiteral("key"), storageKey}};
    co_return co_await client->getBytes(query);
}

QCoro::Task<> MurvexRepositoryImpl::discardDraft(QString draftId)
{
    auto client = client_;
    // The draft is named by the path alone; no body is sent and the answer is dropped.
    co_await client->post(QStringLiteral("/api/teaching/drafts/") + chatPathSegment(draftId) + QStringLiteral("/ignore"));
}

QCoro::Task<QJsonValue> MurvexRepositoryImpl::approveDraft(QString content, QString conversationId, QString messageId)
{
    auto client = client_;
    json::OrderedJsonObject body;
    body.add(u"messageId", messageId).add(u"content", content);
    // The conversation is named in the path and the message in the body. The answer is returned
    // unread, so its shape is for the caller to check.
    co_return co_await client->post(QStringLiteral("/api/conversations/") + chatPathSegment(conversationId)
                                        + QStringLiteral("/approve"),
                                    body);
}

} // namespace vardek::murvex
