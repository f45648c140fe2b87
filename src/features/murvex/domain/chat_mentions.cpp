/*
 * Converts mentions between the stored token, "@[name](vardek:id)", and the "@name" a person reads
 * and edits, and supplies the choices while one is typed. decodeChatMentions yields readable text
 * plus marks, and encodeChatMentions uses such marks to put the tokens back. Both clean names with
 * mentionTokenName, so that a name matches in either direction. During typing, activeMentionQuery
 * finds the text after the "@", and mentionChoices turns it into a short list of members.
 */
#include "features/murvex/domain/chat_mentions.h"

#include <QJsonValue>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <deque>

namespace vardek::murvex {

namespace {

// Answers true for an ASCII letter, digit or underscore, which means the mention does not end or
// begin there. Letters outside ASCII answer false.
bool mentionBoundary(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// Equal to the 80 characters the token pattern accepts for a name; a longer name would be encoded
// into a token that no longer matches.
constexpr int kMaxNameLength = 80;
constexpr int kMaxQueryLength = 80;
constexpr int kMaxChoices = 6;

} // namespace

QString jsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers print without an exponent or decimals, so a numeric id 42 becomes "42".
        // Below 9.0e15 a double still holds every whole number exactly and the cast fits.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
            return QString::number(static_cast<qint64>(d));
        }
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, missing values, arrays and objects give an empty text. A member without an id or name
    // is thus built all the same and dropped later by filterChatMembers.
    default:
        return QString();
    }
}

ChatMember ChatMember::fromJson(const QJsonObject &json)
{
    // The values follow the order of the struct's fields. `isStaff` is true only for a JSON true,
    // not for 1 or "true".
    return ChatMember{
        jsonValueText(json.value(u"userId")),
        jsonValueText(json.value(u"name")).trimmed(),
        json.value(u"isStaff").isBool() && json.value(u"isStaff").toBool(),
    };
}

const QRegularExpression &chatMentionToken()
{
    // Group 1 is the name, without "]" or a newline; group 2 is the id, without ")" or white
    // space. The functions below rely on this numbering.
    static const QRegularExpression pattern(QStringLiteral(R"(@\[([^\]\n]{1,80})\]\(vardek:([^)\s]{1,200})\))"));
    return pattern;
}

const QRegularExpression &chatMentionAll()
{
    // The sign before "@all" may not be a letter, digit, underscore or another "@", so "me@all"
    // fails. A full stop may follow unless a letter comes after it: "@all." matches and "@all.com"
    // doesn't. The match is case-sensitive.
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:^|(?<=[^A-Za-z0-9_@]))@all(?=$|[\s,!?;:)]|\.(?![A-Za-z])))"));
    return pattern;
}

QString mentionTokenName(const QString &name)
{
    static const QRegularExpression brackets(QStringLiteral(R"([\[\]()])"));
    // Brackets would break the token's syntax, so "Ann (TA)" becomes "Ann TA".
    QString cleaned = QString(name).remove(brackets).trimmed();
    if (cleaned.size() > kMaxNameLength) {
        // The cut may land just after a space, hence the second trim.
        cleaned = cleaned.left(kMaxNameLength);
        // Trim the right end only.
        while (!cleaned.isEmpty() && cleaned.back().isSpace()) {
            cleaned.chop(1);
        }
    }
    return cleaned;
}

DecodedChatMentions decodeChatMentions(const QString &text)
{
    DecodedChatMentions out;
    qsizetype last = 0;
    auto it = chatMentionToken().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out.text += QStringView(text).mid(last, match.capturedStart() - last);
        const QString name = mentionTokenName(match.captured(1));
        const QString id = match.captured(2).trimmed();
        // "Hi @[Ann](vardek:7)!" becomes "Hi @Ann!" with the mark Ann, 7. A token whose name is
        // empty once cleaned stays in the text as written and gets no mark.
        if (!name.isEmpty() && !id.isEmpty()) {
            out.marks.append(ChatMentionMark{name, id});
            out.text += QLatin1Char('@') + name;
        } else {
            out.text += match.captured(0);
        }
        last = match.capturedEnd();
    }
    out.text += QStringView(text).mid(last);
    return out;
}

QString encodeChatMentions(const QString &text, const QList<ChatMentionMark> &marks)
{
    if (text.isEmpty() || marks.isEmpty()) {
        return text;
    }
    QList<QString> names;
    QMap<QString, std::deque<QString>> queues;
    for (const ChatMentionMark &mark : marks) {
        const QString name = mentionTokenName(mark.name);
        if (name.isEmpty() || mark.userId.isEmpty()) {
            continue;
        }
        if (!queues.contains(name)) {
            names.append(name);
        }
        // People with the same name share a queue in mark order. With marks Ann 7 and Ann 9, the
        // first "@Ann" gets 7, the second 9, and a third stays plain text.
        queues[name].push_back(mark.userId);
    }
    if (names.isEmpty()) {
        return text;
    }
    // Longer names are tried first, so that "@Ann Lee" isn't taken as "Ann" while a mark for "Ann
    // Lee" is waiting.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });

    QString out;
    out.reserve(text.size() + 32);
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n) {
        // An "@" right after a word character, as in an email address, can't begin a mention.
        const bool canStart = text.at(p) == QLatin1Char('@') && (p == 0 || !mentionBoundary(text.at(p - 1)));
        bool encoded = false;
        if (canStart) {
            for (const QString &name : names) {
                auto &queue = queues[name];
                if (queue.empty()) {
                    continue;
                }
                const qsizetype end = p + 1 + name.size();
                if (end > n || QStringView(text).mid(p + 1, name.size()) != name) {
                    continue;
                }
                // The name has to end here: "@Anna" must not use up the mark for "Ann".
                if (end < n && mentionBoundary(text.at(end))) {
                    continue;
                }
                out += QStringLiteral("@[") + name + QStringLiteral("](vardek:") + queue.front() + QLatin1Char(')');
                queue.pop_front();
                // Jumping past the name keeps the text just encoded from being scanned again.
                p = end;
                encoded = true;
                break;
            }
        }
        if (!encoded) {
            out += text.at(p);
            ++p;
        }
    }
    return out;
}

QString renderChatMentions(const QString &text)
{
    QString out;
    qsizetype last = 0;
    auto it = chatMentionToken().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        // Only the spaces around the name are trimmed; unlike decoding, this keeps parentheses in
        // it and doesn't check the id.
        out += QLatin1Char('@') + match.captured(1).trimmed();
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

ParsedChatMentions parseChatMentions(const QString &text)
{
    ParsedChatMentions parsed;
    auto it = chatMentionToken().globalMatch(text);
    while (it.hasNext()) {
        const QString id = it.next().captured(2).trimmed();
        // A person mentioned twice is listed once, at the place of the first mention.
        if (!id.isEmpty() && !parsed.userIds.contains(id)) {
            parsed.userIds.append(id);
        }
    }
    parsed.everyone = chatMentionAll().match(text).hasMatch();
    return parsed;
}

bool hasChatMention(const QString &text)
{
    const ParsedChatMentions parsed = parseChatMentions(text);
    return parsed.everyone || !parsed.userIds.isEmpty();
}

std::optional<MentionQuery> activeMentionQuery(const QString &text, int cursor)
{
    if (cursor < 0 || cursor > text.size()) {
        return std::nullopt;
    }
    const QStringView before = QStringView(text).left(cursor);
    // The last "@" before the cursor counts, and text after the cursor is ignored. In "Hi @An"
    // with the cursor at 6 the result is position 3 and query "An".
    const qsizetype at = before.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {
        return std::nullopt;
    }
    if (at > 0) {
        const QChar previous = text.at(at - 1);
        // The "@" has to open the text or follow a space, newline or tab, so typing an email
        // address doesn't open the list.
        if (previous != QLatin1Char(' ') && previous != QLatin1Char('\n') && previous != QLatin1Char('\t')) {
            return std::nullopt;
        }
    }
    const QString query = before.mid(at + 1).toString();
    // Spaces are allowed, since names contain them; a newline or more than 80 characters ends the
    // query.
    if (query.contains(QLatin1Char('\n')) || query.size() > kMaxQueryLength) {
        return std::nullopt;
    }
    return MentionQuery{static_cast<int>(at), query};
}

bool mentionAllMatches(const QString &query)
{
    const QString q = query.trimmed().toLower();
    // The query has to be a beginning of "all": "", "a" and "AL" match, "ann" doesn't.
    return q.isEmpty() || QStringLiteral("all").startsWith(q);
}

QList<ChatMember> filterChatMembers(const QList<ChatMember> &members, const QString &query, const QString &viewerId)
{
    const QString q = query.trimmed().toLower();
    QList<ChatMember> out;
    for (const ChatMember &member : members) {
        if (member.userId.isEmpty() || member.userId == viewerId || member.name.isEmpty()) {
            continue;
        }
        // The query may occur anywhere in the name, so "lee" finds "Ann Lee". An empty query keeps
        // everyone not skipped above, in the given order.
        if (!q.isEmpty() && !member.name.toLower().contains(q)) {
            continue;
        }
        out.append(member);
    }
    return out;
}

QList<MentionChoice> mentionChoices(const QString &viewerId, const QList<ChatMember> &members, const QString &query,
                                    bool everyoneAllowed)
{
    QList<MentionChoice> choices;
    if (everyoneAllowed && mentionAllMatches(query)) {
        choices.append(MentionChoice::everyoneChoice());
    }
    for (const ChatMember &member : filterChatMembers(members, query, viewerId)) {
        // The entry for everyone counts towards the six, which leaves room for five members when
        // it is offered.
        if (choices.size() >= kMaxChoices) {
            break;
        }
        choices.append(MentionChoice{false, member});
    }
    return choices;
}

} // namespace vardek::murvex
