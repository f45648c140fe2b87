#pragma once

// The mention syntax of course-chat messages. A person is mentioned by a token inside the stored
// text, "@[" name "](vardek:" user id ")"; everyone is mentioned by the plain word "@all". The
// composer works on plain text ("@" and the name) with a list of marks and converts both ways.
// All lengths and indexes are UTF-16 code units. Nothing here fails: malformed tokens stay text.

#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::murvex {

// One mention inside the composer's plain text.
struct ChatMentionMark {
    QString name;
    QString userId;
    friend bool operator==(const ChatMentionMark &, const ChatMentionMark &) = default;
};

// The "@" query being typed: where its "@" is and what follows it up to the cursor.
struct MentionQuery {
    int index = 0;
    QString query;
    friend bool operator==(const MentionQuery &, const MentionQuery &) = default;
};

// A member of a course's chat group as the provider's service lists it.
struct ChatMember {
    QString userId;
    QString name;
    bool isStaff = false;

    // "userId" and "name" written as text ("" when absent or null; numbers as their decimal text),
    // the name trimmed; "isStaff" true only for the JSON boolean true.
    static ChatMember fromJson(const QJsonObject &json);
    friend bool operator==(const ChatMember &, const ChatMember &) = default;
};

// One suggestion of the mention menu: everyone, or one member.
struct MentionChoice {
    bool everyone = false;
    std::optional<ChatMember> member;

    static MentionChoice everyoneChoice() { return MentionChoice{true, std::nullopt}; }
    friend bool operator==(const MentionChoice &, const MentionChoice &) = default;
};

struct ParsedChatMentions {
    // Each mentioned id once, in the order of first appearance.
    QStringList userIds;
    bool everyone = false;
    friend bool operator==(const ParsedChatMentions &, const ParsedChatMentions &) = default;
};

struct DecodedChatMentions {
    QList<ChatMentionMark> marks;
    QString text;
};

// @\[([^\]\n]{1,80})\]\(vardek:([^)\s]{1,200})\)
const QRegularExpression &chatMentionToken();
// (?:^|(?<=[^A-Za-z0-9_@]))@all(?=$|[\s,!?;:)]|\.(?![A-Za-z]))
const QRegularExpression &chatMentionAll();

// Removes "[", "]", "(" and ")", trims, keeps at most 80 code units and trims the end again.
QString mentionTokenName(const QString &name);
// Tokens become "@" + name with a mark each (a token whose cleaned name or id is empty stays).
DecodedChatMentions decodeChatMentions(const QString &text);
// The inverse of decoding: each mark turns one occurrence of "@" + name into a token.
QString encodeChatMentions(const QString &text, const QList<ChatMentionMark> &marks);
// Tokens shown as "@" and the trimmed name, for previews, quotes and notifications.
QString renderChatMentions(const QString &text);
ParsedChatMentions parseChatMentions(const QString &text);
bool hasChatMention(const QString &text);
std::optional<MentionQuery> activeMentionQuery(const QString &text, int cursor);
bool mentionAllMatches(const QString &query);
QList<ChatMember> filterChatMembers(const QList<ChatMember> &members, const QString &query, const QString &viewerId);
// At most 6 choices: everyone first (when allowed and the query matches "all"), then members.
QList<MentionChoice> mentionChoices(const QString &viewerId, const QList<ChatMember> &members, const QString &query,
                                    bool everyoneAllowed);

// A JSON value written as text: text as it is, a number as its decimal text, true/false, and ""
// for null or nothing. (Shared by the chat's lenient readers.)
QString jsonValueText(const QJsonValue &value);

} // namespace vardek::murvex
