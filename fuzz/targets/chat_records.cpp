// Fuzz entry: the chat service's records (a page of messages, a group, an outbox text, hides,
// reactions, the members and mutes lists, mention tokens) read from outside JSON and text.

#include "features/murvex/data/chat_apis.h"
#include "features/murvex/data/murvex_repository.h"
#include "features/murvex/domain/chat_mentions.h"
#include "features/murvex/domain/chat_hides.h"
#include "features/murvex/domain/chat_outbox.h"
#include "features/murvex/domain/chat_reactions.h"
#include "features/murvex/domain/murvex_message.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <exception>

int fuzzChatRecords(const uint8_t *data, size_t size)
{
    using namespace vardek::murvex;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    (void)decodeChatOutbox(text);
    (void)decodeChatHides(text);
    (void)decodeChatReactionStore(text);
    const DecodedChatMentions mentions = decodeChatMentions(text);
    (void)encodeChatMentions(mentions.text, mentions.marks);
    (void)renderChatMentions(text);
    (void)hasChatMention(text);
    (void)parseChatMentions(text);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    try {
        (void)MurvexRepositoryImpl::readPage(value);
    } catch (const std::exception &) {
    }
    try {
        (void)MurvexGroup::fromJson(document.object());
    } catch (const std::exception &) {
    }
    (void)readChatReactionsAnswer(value);
    (void)readChatHidesAnswer(QStringLiteral("g"), value);
    // The members and the mutes lists, read as the chat's calls read them.
    QList<ChatMember> members;
    for (const QJsonValue &entry : chatListAnswer(value)) {
        (void)jsonValueText(entry);
        if (entry.isObject()) {
            members.append(ChatMember::fromJson(entry.toObject()));
        }
    }
    (void)mentionChoices(QStringLiteral("u1"), members, text.left(80), true);
    return 0;
}
