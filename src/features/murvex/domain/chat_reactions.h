#pragma once

// Reactions to chat messages: six quick emoji, the badges under a message, the service's wire
// form, the local cache form and the local toggle. A user holds at most one reaction per message.

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::murvex {

// 👍 ❤️ 😂 😮 😢 🙏 (the heart with its variation selector).
const QStringList &quickReactions();

struct ChatReactionBadge {
    QString emoji;
    int count = 1;
    bool mine = false;
    QStringList names;

    ChatReactionBadge copyWith(std::optional<int> newCount, std::optional<bool> newMine) const
    {
        return ChatReactionBadge{emoji, newCount.value_or(count), newMine.value_or(mine), names};
    }
    friend bool operator==(const ChatReactionBadge &, const ChatReactionBadge &) = default;
};

using ChatReactionMap = QMap<QString, QList<ChatReactionBadge>>;

struct ChatReactionSnapshot {
    // Message ids in order of first appearance.
    QStringList order;
    ChatReactionMap reactions;
    bool loaded = false;

    static ChatReactionSnapshot empty() { return {}; }
    friend bool operator==(const ChatReactionSnapshot &, const ChatReactionSnapshot &) = default;
};

struct ChatReactionStore {
    ChatReactionMap holds;
    ChatReactionMap reactions;
};

// The service's answer (a list of rows, or an object whose "data", else "reactions", else
// "items" is that list); an unreadable answer gives the empty, not loaded snapshot.
ChatReactionSnapshot readChatReactionsAnswer(const QJsonValue &answer);
QString encodeChatReactionStore(const ChatReactionMap &reactions, const QStringList &order = {});
ChatReactionStore decodeChatReactionStore(const std::optional<QString> &text);
QList<ChatReactionBadge> toggleReactionBadges(const QList<ChatReactionBadge> &badges, const QString &emoji);

} // namespace vardek::murvex
