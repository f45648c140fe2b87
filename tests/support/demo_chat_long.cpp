/*
 * Puts a long run of generated messages in front of the history a group already has. Senders,
 * texts, replies, edits and deletions all follow from the row index, so two runs differ in their
 * times alone. The rows are built in a separate list and joined to the group's own list in one
 * step, without addMessage, which is why ids and conversation ids are set here. Reactions and
 * missing members are added around that. The group must exist, and its first message must be its
 * oldest, because the new rows are dated back from it.
 */
#include "support/demo_chat_long.h"

#include "support/fake_chat_service.h"

#include <QDateTime>
#include <QJsonArray>

namespace vardek::demo {

namespace {

struct Person {
    const char *id;
    const char *name;
};

// The first three ids have to match the people of demo_chat.cpp, otherwise the same person would
// appear as two members. The three peers are added to the group at the end of seedLongDemoChat.
constexpr Person kPeople[] = {{"murvex-user-student-1", "Amara Okafor"}, {"murvex-classmate", "Bo Lind"},
                              {"murvex-staff", "Dr Maren Vale"},                 {"murvex-peer-1", "Chidi Eze"},
                              {"murvex-peer-2", "Ines Varga"},                   {"murvex-peer-3", "Tomas Berg"}};

const char *const kTexts[] = {
    "Has anyone started the exercises for this week?",
    "I uploaded my notes to the shared folder.",
    "The second example finally made sense to me.",
    "Can someone explain the difference between the two methods?",
    "Good morning!",
    "I'll be a bit late to the study group today.",
    "Is the deadline Friday or Sunday?",
    "Thanks, that helped a lot.",
    "Which chapter covers the case study?",
    "Let's meet in the library after the lecture.",
    "I think question 3 has a typo in it.",
    "Does anyone have the slides from Tuesday?",
};

const char *const kEmoji[] = {"\xF0\x9F\x91\x8D", "\xF0\x9F\x8E\x89", "\xF0\x9F\x98\x82", "\xE2\x9D\xA4\xEF\xB8\x8F",
                              "\xF0\x9F\x99\x8F\xF0\x9F\x8F\xBD"};

QString token(const Person &p)
{
    return QStringLiteral("@[%1](vardek:%2)").arg(QString::fromUtf8(p.name), QString::fromLatin1(p.id));
}

// Picks a text from the row index, which must not be negative. A step of 7 shares no factor with
// the 12 texts, so it reaches them all. Five of every 13 rows get something special: row 2
// mentions the first person, row 9 is an emoji alone, and row 11 announces session 12.
QString textFor(int i)
{
    const QString base = QString::fromUtf8(kTexts[(i * 7) % std::size(kTexts)]);
    switch (i % 13) {
    case 2: return token(kPeople[(i / 13) % std::size(kPeople)]) + QStringLiteral(" ") + base;
    case 5: return base + QStringLiteral(" ") + QString::fromUtf8(kEmoji[i % std::size(kEmoji)]);
    case 7: return QStringLiteral("Worth reading: https://example.org/notes/%1, before Thursday").arg(i % 97);
    case 9: return QString::fromUtf8(kEmoji[(i / 9) % std::size(kEmoji)]);
    case 11: return QStringLiteral("@all reminder: session %1 starts at 10.").arg(i % 40 + 1);
    default: return base;
    }
}

} // namespace

void seedLongDemoChat(test::FakeChatService &chat, test::ChatProviderModule &provider, const QString &groupId, int count)
{
    // A missing group or a count of zero or less leaves everything unchanged.
    test::FakeChatService::Group *group = chat.group(groupId);
    if (!group || count <= 0) {
        return;
    }
    // Used when the group has no messages or its first one has no readable time. Otherwise the new
    // rows are aimed at a point one hour before that message.
    QDateTime end = QDateTime::currentDateTimeUtc().addDays(-8);
    if (!group->messages.isEmpty()) {
        const QDateTime first = QDateTime::fromString(group->messages.first()[u"createdAt"].toString(), Qt::ISODateWithMs);
        if (first.isValid()) {
            end = first.addSecs(-3600);
        }
    }
    // About every 15 minutes during the day, back over the months before `end`.
    QList<QJsonObject> older;
    older.reserve(count);
    // Allows 900 s a row: 10,000 rows start 9,000,000 s, about 104 days, before `end`. The steps
    // below run from 600 to 1199 s and average just under 900, so the last row lands near `end`.
    // The 64-bit product keeps a large count from overflowing.
    QDateTime at = end.addSecs(-qint64(count) * 900);
    for (int i = 0; i < count; ++i) {
        at = at.addSecs(600 + (i * 37) % 600);
        // Goes backwards through the six people, with a shift every seven rows: rows 0, 1 and 2
        // take people 0, 5 and 4, while rows 6 and 7 both fall to person 0. Tutor rows ignore this
        // choice.
        const Person &who = kPeople[(i * 5 + i / 7) % std::size(kPeople)];
        const bool tutor = i % 41 == 17;
        // The zero-padded ids, "long-00000" onwards, are unique within one call. A second call for
        // the same group would produce them again.
        QJsonObject m{{QStringLiteral("id"), QStringLiteral("long-%1").arg(i, 5, 10, QLatin1Char('0'))},
                      {QStringLiteral("conversationId"), group->conversationId},
                      {QStringLiteral("content"), tutor ? QStringLiteral("**Tip:** revisit the summary of module %1.").arg(i % 9 + 1)
                                                        : textFor(i)},
                      {QStringLiteral("senderUserId"), tutor ? QStringLiteral("bot-tutor") : QString::fromLatin1(who.id)},
                      {QStringLiteral("senderName"), tutor ? QStringLiteral("Tutor") : QString::fromUtf8(who.name)},
                      {QStringLiteral("role"), tutor ? QStringLiteral("assistant") : QStringLiteral("user")},
                      {QStringLiteral("createdAt"), at.toString(Qt::ISODateWithMs)}};
        // The test i > 3 keeps the index valid: the first reply is row 4, to row 1. The target is
        // already in its final state, so a deleted one gives an empty snippet.
        if (i % 17 == 4 && i > 3) {
            const QJsonObject &target = older.at(i - 3);
            m.insert(QStringLiteral("replyTo"),
                     QJsonObject{{QStringLiteral("id"), target[u"id"]},
                                 {QStringLiteral("senderName"), target[u"senderName"]},
                                 {QStringLiteral("senderExternalSubject"), target[u"senderUserId"]},
                                 {QStringLiteral("snippet"), target[u"content"].toString().left(140)}});
        }
        if (i % 53 == 20) {
            m.insert(QStringLiteral("editedAt"), at.addSecs(60).toString(Qt::ISODateWithMs));
        }
        // Comes last because it overwrites the content chosen above, the first time in row 33.
        if (i % 97 == 33) {
            m.insert(QStringLiteral("content"), QString());
            m.insert(QStringLiteral("deletedAt"), at.addSecs(120).toString(Qt::ISODateWithMs));
        }
        older.append(m);
    }
    // Starts from the reactions the group already has, because the insert below replaces the whole
    // entry.
    QJsonArray rows = provider.reactions.value(groupId);
    // Picks rows 30, 91, 152 and so on. Row 518 is one of them but also a deleted row (518 % 97 is
    // 33), so it gets no reaction.
    for (int i = 30; i < count; i += 61) {
        if (older.at(i).contains(QStringLiteral("deletedAt"))) {
            continue;
        }
        rows.append(QJsonObject{{QStringLiteral("messageId"), older.at(i)[u"id"]},
                                {QStringLiteral("emoji"), QString::fromUtf8(kEmoji[i % 4])},
                                {QStringLiteral("userIds"), QJsonArray{QStringLiteral("murvex-classmate")}},
                                {QStringLiteral("names"), QJsonArray{QStringLiteral("Bo Lind")}}});
    }
    provider.reactions.insert(groupId, rows);
    // The existing messages go behind the new ones, which keeps the list oldest first, and the
    // joined list then takes the place of the group's own.
    older.append(group->messages);
    group->messages = std::move(older);
    // Adds those of kPeople who are not members yet, so nobody is listed twice. The Tutor is not
    // in kPeople and must have been added before.
    for (const Person &p : kPeople) {
        bool member = false;
        for (const QJsonValue &m : group->members) {
            member = member || m[u"userId"].toString() == QLatin1String(p.id);
        }
        if (!member) {
            chat.addMember(groupId, QString::fromLatin1(p.id), QString::fromUtf8(p.name));
        }
    }
}

} // namespace vardek::demo
