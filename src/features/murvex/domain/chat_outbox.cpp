/*
 * Reads and writes the stored list of local messages and pairs them with the messages the server
 * lists. Decoding skips unsuitable entries and brings the others back as failed. matchChatOutbox
 * tests pairs with chatOutboxEntryMatches and gives each server message to at most one local
 * message. The last two functions prepare file extensions and path segments for voice files.
 */
#include "features/murvex/domain/chat_outbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vardek::murvex {

QList<ChatOutboxEntry> decodeChatOutboxEntries(const std::optional<QString> &text)
{
    if (!text || text->isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Malformed JSON and a top level other than an array are treated like an absent text: the list
    // is empty.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    QList<ChatOutboxEntry> out;
    // An exception from any entry discards the entries already read as well.
    try {
        for (const QJsonValue &element : document.array()) {
            if (!element.isObject()) {
                continue;
            }
            const QJsonObject json = element.toObject();
            if (!jsonValueText(json.value(u"id")).startsWith(QLatin1String("local-"))) {
                continue;
            }
            ChatOutboxEntry entry;
            entry.message = MurvexMessage::fromLocalJson(json);
            const bool pending = json.value(u"pending").isBool() && json.value(u"pending").toBool();
            const bool failed = json.value(u"failed").isBool() && json.value(u"failed").toBool();
            if (!pending && !failed) {
                continue;
            }
            // A stored pending flag does not mean that a send is running now, so pending and
            // failed entries both come back as failed.
            entry.message.pending = false;
            entry.message.failed = true;
            // toArray gives an empty array when the value is absent or no array, so the set then
            // stays empty.
            for (const QJsonValue &id : json.value(u"copiesOfOthers").toArray()) {
                if (id.isString() && !id.toString().isEmpty()) {
                    entry.copiesOfOthers.insert(id.toString());
                }
            }
            out.append(std::move(entry));
        }
    } catch (...) {
        return {};
    }
    return out;
}

QList<MurvexMessage> decodeChatOutbox(const std::optional<QString> &text)
{
    QList<MurvexMessage> out;
    for (ChatOutboxEntry &entry : decodeChatOutboxEntries(text)) {
        out.append(std::move(entry.message));
    }
    return out;
}

QString encodeChatOutbox(const QList<MurvexMessage> &messages)
{
    QJsonArray array;
    for (const MurvexMessage &message : messages) {
        array.append(message.toLocalJson());
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool chatOutboxEntryMatches(const MurvexMessage &local, const MurvexMessage &server, const std::optional<QString> &viewerId)
{
    if (server.isLocal() || !server.isMine(viewerId) || server.content != local.content) {
        return false;
    }
    // No reply and a reply with an empty id compare as equal.
    const QString localReply = local.replyTo ? local.replyTo->id : QString();
    const QString serverReply = server.replyTo ? server.replyTo->id : QString();
    if (localReply != serverReply || local.attachments.size() != server.attachments.size()) {
        return false;
    }
    for (qsizetype i = 0; i < local.attachments.size(); ++i) {
        const MurvexAttachment &a = local.attachments.at(i);
        const MurvexAttachment &b = server.attachments.at(i);
        // Files are compared by position, so the same files in another order do not match. The
        // storage key decides when the local file has one, otherwise the name.
        if (a.storageKey.isEmpty() ? a.name != b.name : a.storageKey != b.storageKey) {
            return false;
        }
    }
    // The server's time may lie before the local one by up to the slack, as the two clocks can
    // differ; anything older is an earlier message with the same content. There is no upper limit,
    // and a missing time on either side skips the test.
    if (local.createdAt && server.createdAt
        && *server.createdAt < local.createdAt->addSecs(-kChatOutboxClockSlackSeconds)) {
        return false;
    }
    return true;
}

QString chatOutboxContentKey(const MurvexMessage &message)
{
    // Parts joined by characters that a text, an id or a name does not hold.
    QString key = message.content;
    key += QChar(0x1F);
    // Without a reply the part is empty but its separator stays, so a reply id cannot be confused
    // with the text before it.
    key += message.replyTo ? message.replyTo->id : QString();
    for (const MurvexAttachment &a : message.attachments) {
        key += QChar(0x1E);
        key += a.storageKey;
        key += QChar(0x1F);
        key += a.name;
    }
    return key;
}

QList<qsizetype> matchChatOutbox(const QList<ChatOutboxCandidate> &locals, const QList<MurvexMessage> &server,
                                 const std::optional<QString> &viewerId)
{
    // Holds for each local message the index of its server message, or -1 when none fits.
    QList<qsizetype> out(locals.size(), -1);
    QSet<qsizetype> taken;
    // Takes the first server message in list order that is still free, matches, and is not listed
    // as a copy of another message.
    const auto settle = [&](qsizetype at) {
        const ChatOutboxCandidate &local = locals.at(at);
        for (qsizetype i = 0; i < server.size(); ++i) {
            if (!taken.contains(i) && !local.copiesOfOthers.contains(server.at(i).id)
                && chatOutboxEntryMatches(local.message, server.at(i), viewerId)) {
                taken.insert(i);
                out[at] = i;
                return;
            }
        }
    };
    // Messages on their way choose first. With a failed "ok", then an "ok" on its way, and one
    // matching server "ok", the second gets index 0 and the failed one keeps -1.
    for (qsizetype at = 0; at < locals.size(); ++at) {
        if (locals.at(at).onItsWay) {
            settle(at);
        }
    }
    for (qsizetype at = 0; at < locals.size(); ++at) {
        if (!locals.at(at).onItsWay) {
            settle(at);
        }
    }
    return out;
}

QString voiceFileExtension(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{1,8}$"));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot or nothing after it gives "m4a", as does an ending that is too long or has other
    // characters; "clip.WEBM" gives "webm".
    if (dot < 0 || dot == name.size() - 1) {
        return QStringLiteral("m4a");
    }
    const QString ext = name.mid(dot + 1).toLower();
    return pattern.match(ext).hasMatch() ? ext : QStringLiteral("m4a");
}

QString safeVoiceSegment(const QString &segment)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    // A slash becomes an underscore too, so the result stays a single path segment: "a/b c" gives
    // "a_b_c". Different segments can end up the same.
    QString safe = QString(segment).replace(unsafe, QStringLiteral("_"));
    // A segment of dots alone would name the folder itself or its parent.
    const bool onlyDots = std::all_of(safe.cbegin(), safe.cend(), [](QChar c) { return c == QLatin1Char('.'); });
    return safe.isEmpty() || onlyDots ? QStringLiteral("voice") : safe;
}

} // namespace vardek::murvex
