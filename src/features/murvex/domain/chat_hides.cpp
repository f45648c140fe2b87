/*
 * Reads, writes, merges and applies the list of messages and attachments a user has hidden. Stored
 * text goes through decodeChatHides and encodeChatHides, while the service's looser answer has its
 * own reader; both end in the same ChatHide list. mergeChatHides joins two such lists, and
 * applyChatHides filters one group's messages by the result. Throughout, a missing storage key
 * means the whole message, and malformed input yields fewer hides rather than an error.
 */
#include "features/murvex/domain/chat_hides.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace vardek::murvex {

// Looser than operator==, which tells a missing key from an empty one; merging relies on this
// form.
bool ChatHide::sameAs(const ChatHide &other) const
{
    return groupId == other.groupId && messageId == other.messageId
           && storageKey.value_or(QString()) == other.storageKey.value_or(QString());
}

std::optional<ChatHide> ChatHide::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject json = value.toObject();
    const QJsonValue group = json.value(u"groupId");
    const QJsonValue message = json.value(u"messageId");
    if (!group.isString() || group.toString().isEmpty() || !message.isString() || message.toString().isEmpty()) {
        return std::nullopt;
    }
    // A key that is missing, empty or not text widens the hide to the whole message instead of
    // rejecting the element.
    const QJsonValue key = json.value(u"storageKey");
    return ChatHide{group.toString(), message.toString(),
                    key.isString() && !key.toString().isEmpty() ? std::optional(key.toString()) : std::nullopt};
}

QJsonObject ChatHide::toJson() const
{
    QJsonObject json{{QStringLiteral("groupId"), groupId}, {QStringLiteral("messageId"), messageId}};
    // An empty key is left out, so it reads back as none, which sameAs treats as equal.
    if (storageKey && !storageKey->isEmpty()) {
        json.insert(QStringLiteral("storageKey"), *storageKey);
    }
    return json;
}

QList<ChatHide> decodeChatHides(const std::optional<QString> &text)
{
    if (!text || text->isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Broken text loses the whole list, while a bad element inside a good array costs only itself.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    QList<ChatHide> hides;
    for (const QJsonValue &element : document.array()) {
        if (auto hide = ChatHide::fromJson(element)) {
            hides.append(*hide);
        }
    }
    return hides;
}

QString encodeChatHides(const QList<ChatHide> &hides)
{
    QJsonArray array;
    for (const ChatHide &hide : hides) {
        array.append(hide.toJson());
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<ChatHide> readChatHidesAnswer(const QString &groupId, const QJsonValue &answer)
{
    QJsonValue list = answer;
    if (answer.isObject()) {
        const QJsonObject object = answer.toObject();
        // The presence of "data" decides, not its type: if it is there but null, "hides" is not
        // tried and the result is empty.
        list = object.contains(u"data") ? object.value(u"data") : object.value(u"hides");
    }
    QList<ChatHide> hides;
    if (!list.isArray()) {
        return hides;
    }
    for (const QJsonValue &element : list.toArray()) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject json = element.toObject();
        // Unlike ChatHide::fromJson, this does not insist on a text id, and the group comes from
        // the caller rather than from the element.
        const QString messageId = jsonValueText(json.value(u"messageId"));
        if (messageId.isEmpty()) {
            continue;
        }
        const QJsonValue key = json.value(u"storageKey");
        hides.append(ChatHide{groupId, messageId,
                              key.isString() && !key.toString().isEmpty() ? std::optional(key.toString())
                                                                          : std::nullopt});
    }
    return hides;
}

QList<MurvexMessage> applyChatHides(const QList<MurvexMessage> &messages, const QString &groupId,
                                    const QList<ChatHide> &hides)
{
    // The hides are sorted once into sets, so each message needs only lookups however long the
    // list is.
    QSet<QString> whole;
    QHash<QString, QSet<QString>> keys;
    for (const ChatHide &hide : hides) {
        if (hide.groupId != groupId) {
            continue;
        }
        if (hide.storageKey) {
            keys[hide.messageId].insert(*hide.storageKey);
        } else {
            whole.insert(hide.messageId);
        }
    }
    if (whole.isEmpty() && keys.isEmpty()) {
        return messages;
    }
    QList<MurvexMessage> out;
    out.reserve(messages.size());
    for (const MurvexMessage &message : messages) {
        // A hide of the whole message wins over hides of its attachments, so it is tested first.
        if (whole.contains(message.id)) {
            continue;
        }
        const auto it = keys.constFind(message.id);
        if (it == keys.cend()) {
            out.append(message);
            continue;
        }
        QList<MurvexAttachment> remaining;
        for (const MurvexAttachment &a : message.attachments) {
            if (!it->contains(a.storageKey)) {
                remaining.append(a);
            }
        }
        // A message is dropped for being empty only if this pass took something away. With blank
        // text and attachments a and b, hiding a leaves b, and hiding both drops the message; with
        // the text "hi" it stays without attachments. One that had no attachments to begin with is
        // kept.
        const bool removed = remaining.size() < message.attachments.size();
        if (removed && remaining.isEmpty() && message.content.trimmed().isEmpty()) {
            continue;
        }
        // The change is made on a copy, so the caller's messages keep their attachments.
        MurvexMessage copy = message;
        copy.attachments = remaining;
        out.append(copy);
    }
    return out;
}

QList<ChatHide> mergeChatHides(QList<ChatHide> list, const QList<ChatHide> &more)
{
    for (const ChatHide &hide : more) {
        // The search covers entries appended earlier in this loop, so a hide repeated within
        // `more` is added once. Repeats already in `list` stay.
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const ChatHide &h) { return h.sameAs(hide); });
        if (!known) {
            list.append(hide);
        }
    }
    return list;
}

} // namespace vardek::murvex
