#include "features/murvex/domain/chat_reactions.h"

#include "features/murvex/domain/chat_mentions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace vardek::murvex {

const QStringList &quickReactions()
{
    static const QStringList list{
        QString::fromUtf8("\xF0\x9F\x91\x8D"),     QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F"),
        QString::fromUtf8("\xF0\x9F\x98\x82"),     QString::fromUtf8("\xF0\x9F\x98\xAE"),
        QString::fromUtf8("\xF0\x9F\x98\xA2"),     QString::fromUtf8("\xF0\x9F\x99\x8F"),
    };
    return list;
}

namespace {

std::optional<QJsonArray> asList(const QJsonValue &answer)
{
    if (answer.isArray()) {
        return answer.toArray();
    }
    if (!answer.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = answer.toObject();
    for (const auto key : {u"data", u"reactions", u"items"}) {
        const QJsonValue value = object.value(QStringView(key));
        if (value.isUndefined() || value.isNull()) {
            continue;
        }
        if (value.isArray()) {
            return value.toArray();
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool isWholeNumber(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == std::trunc(value.toDouble()) && std::isfinite(value.toDouble());
}

ChatReactionMap badgeRead(const QJsonValue &member)
{
    ChatReactionMap map;
    if (!member.isObject()) {
        return map;
    }
    const QJsonObject object = member.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().isEmpty() || !it.value().isArray()) {
            continue;
        }
        QList<ChatReactionBadge> badges;
        for (const QJsonValue &element : it.value().toArray()) {
            if (!element.isObject()) {
                continue;
            }
            const QJsonObject row = element.toObject();
            const QString emoji = jsonValueText(row.value(u"emoji")).trimmed();
            if (!quickReactions().contains(emoji)) {
                continue;
            }
            const QJsonValue count = row.value(u"count");
            // Within the answer reader's bounds, so that no stored count lies past an int.
            const int number = isWholeNumber(count) ? static_cast<int>(std::clamp(count.toDouble(), -1.0e9, 1.0e9)) : 1;
            badges.append(ChatReactionBadge{emoji, number,
                                            row.value(u"mine").isBool() && row.value(u"mine").toBool(), {}});
        }
        map.insert(it.key(), badges);
    }
    return map;
}

void takeAway(QList<ChatReactionBadge> &badges, qsizetype index)
{
    ChatReactionBadge &badge = badges[index];
    if (badge.count > 1) {
        badge.count -= 1;
        badge.mine = false;
    } else {
        badges.removeAt(index);
    }
}

} // namespace

ChatReactionSnapshot readChatReactionsAnswer(const QJsonValue &answer)
{
    const auto rows = asList(answer);
    if (!rows) {
        return ChatReactionSnapshot::empty();
    }
    ChatReactionSnapshot snapshot;
    snapshot.loaded = true;
    for (const QJsonValue &element : *rows) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject row = element.toObject();
        const QString messageId = jsonValueText(row.value(u"messageId")).trimmed();
        const QString emoji = jsonValueText(row.value(u"emoji")).trimmed();
        if (messageId.isEmpty() || emoji.isEmpty()) {
            continue;
        }
        int count = 1;
        const QJsonValue countValue = row.value(u"count");
        if (countValue.isDouble() && std::isfinite(countValue.toDouble())) {
            // Halves away from zero.
            count = static_cast<int>(std::round(std::clamp(countValue.toDouble(), -1.0e9, 1.0e9)));
        }
        if (count < 1) {
            continue;
        }
        QStringList names;
        if (row.value(u"names").isArray()) {
            for (const QJsonValue &name : row.value(u"names").toArray()) {
                if (name.isString()) {
                    names.append(name.toString());
                }
            }
        }
        if (!snapshot.reactions.contains(messageId)) {
            snapshot.order.append(messageId);
        }
        snapshot.reactions[messageId].append(
            ChatReactionBadge{emoji, count, row.value(u"mine").isBool() && row.value(u"mine").toBool(), names});
    }
    return snapshot;
}

QString encodeChatReactionStore(const ChatReactionMap &reactions, const QStringList &order)
{
    QStringList ids = order;
    for (auto it = reactions.cbegin(); it != reactions.cend(); ++it) {
        if (!ids.contains(it.key())) {
            ids.append(it.key());
        }
    }
    // QJsonObject sorts its keys; the written text follows that order.
    QJsonObject byMessage;
    for (const QString &id : ids) {
        if (!reactions.contains(id)) {
            continue;
        }
        QJsonArray badges;
        for (const ChatReactionBadge &badge : reactions.value(id)) {
            badges.append(QJsonObject{{QStringLiteral("emoji"), badge.emoji},
                                      {QStringLiteral("count"), badge.count},
                                      {QStringLiteral("mine"), badge.mine}});
        }
        byMessage.insert(id, badges);
    }
    const QJsonObject root{{QStringLiteral("reactions"), byMessage}, {QStringLiteral("holds"), QJsonObject()}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

ChatReactionStore decodeChatReactionStore(const std::optional<QString> &text)
{
    if (!text || text->isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {};
    }
    const QJsonObject root = document.object();
    return ChatReactionStore{badgeRead(root.value(u"holds")), badgeRead(root.value(u"reactions"))};
}

QList<ChatReactionBadge> toggleReactionBadges(const QList<ChatReactionBadge> &badges, const QString &emoji)
{
    if (!quickReactions().contains(emoji)) {
        return badges;
    }
    QList<ChatReactionBadge> out;
    out.reserve(badges.size() + 1);
    for (const ChatReactionBadge &badge : badges) {
        out.append(ChatReactionBadge{badge.emoji, badge.count, badge.mine, {}});
    }
    qsizetype mine = -1;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i).mine) {
            mine = i;
            break;
        }
    }
    if (mine >= 0 && out.at(mine).emoji == emoji) {
        takeAway(out, mine);
        return out;
    }
    if (mine >= 0) {
        takeAway(out, mine);
    }
    for (ChatReactionBadge &badge : out) {
        if (badge.emoji == emoji) {
            badge.count += 1;
            badge.mine = true;
            return out;
        }
    }
    out.append(ChatReactionBadge{emoji, 1, true, {}});
    return out;
}

} // namespace vardek::murvex
