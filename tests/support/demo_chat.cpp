/*
 * Fills a fake chat service with groups, members and conversations, then connects handlers that
 * answer new posts while the demo runs. installDemoChat is the entry point: it walks the demo
 * courses, seeds each group that has a chat, ties one archived course to a group, and last
 * connects to messagePosted and streamOpened. Seeded messages go in through addMessage alone,
 * whereas post() also emits a message.new event for live ones. Within a group these calls run from
 * the oldest message to the newest. A reply needs the object addMessage returned for its target,
 * since the id comes from there.
 */
#include "support/demo_chat.h"

#include "core/async/clock.h"
#include "support/catalog_module.h"
#include "support/demo_chat_long.h"
#include "support/demo_chat_media.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

namespace vardek::demo {

namespace {

// The service derives these two ids from account ids, while the ones below are plain literals.
// demo_chat_long.cpp and demo_chat_media.cpp spell out the ids they need again, so a change here
// has to be made there too, or their messages belong to senders who are not the group's members.
const QString kStudent = test::FakeChatService::chatUserIdFor(QStringLiteral("user-student-1"));
const QString kAdmin = test::FakeChatService::chatUserIdFor(QStringLiteral("user-admin-1"));
const QString kClassmate = QStringLiteral("murvex-classmate");
const QString kStaff = QStringLiteral("murvex-staff");
const QString kTutor = QStringLiteral("bot-tutor");

// Builds the inline mention form, for example "@[Bo Lind](vardek:murvex-classmate)". The name is
// the readable part and the id says who is meant, so both must belong to the same person.
// demo_chat_long.cpp has its own copy of this format.
QString token(const QString &name, const QString &id)
{
    return QStringLiteral("@[%1](vardek:%2)").arg(name, id);
}

// Builds a message that has no id yet; callers pass it to addMessage and use the returned object
// when they need the id. The role follows from the sender alone: the Tutor's id gives "assistant",
// every other sender "user".
QJsonObject from(const QString &sender, const QString &name, const QString &content, const QDateTime &at)
{
    QJsonObject message{{QStringLiteral("content"), content},
                        {QStringLiteral("senderUserId"), sender},
                        {QStringLiteral("senderName"), name},
                        {QStringLiteral("createdAt"), at.toString(Qt::ISODateWithMs)},
                        {QStringLiteral("role"), sender == kTutor ? QStringLiteral("assistant") : QStringLiteral("user")}};
    return message;
}

// Takes the message by value and returns a copy with a replyTo block, so the caller's object stays
// as it was. The target must come from addMessage, because a freshly built message has no id to
// point at. The block holds a snapshot of the target: its first 140 UTF-16 units at this moment,
// which later changes to the target do not reach.
QJsonObject replyTo(QJsonObject message, const QJsonObject &target)
{
    message.insert(QStringLiteral("replyTo"),
                   QJsonObject{{QStringLiteral("id"), target[u"id"]},
                               {QStringLiteral("senderName"), target[u"senderName"]},
                               {QStringLiteral("senderExternalSubject"), target[u"senderUserId"]},
                               {QStringLiteral("snippet"), target[u"content"].toString().left(140)}});
    return message;
}

// A week of conversation in one course.
void seedGroup(test::FakeChatService &chat, test::ChatProviderModule &provider, const QString &groupId, const QString &title,
               int index)
{
    // The offsets below count from seven days ago, so the last message, at six days, is one day
    // old and nothing lies in the future. A new message should keep its place in time, as the
    // calls add them in rising order.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-7);
    // Returns the stored form of the message, whose id the replies and the reaction below refer
    // to.
    auto add = [&](QJsonObject m) { return chat.addMessage(groupId, m); };
    const QJsonObject welcome = add(from(kStaff, QStringLiteral("Dr Maren Vale"),
                                         QStringLiteral("@all Welcome to %1! Ask anything here.").arg(title), start));
    const QJsonObject question = add(from(kClassmate, QStringLiteral("Bo Lind"),
                                          QStringLiteral("Is the first quiz open-book?"), start.addSecs(3600)));
    add(replyTo(from(kStaff, QStringLiteral("Dr Maren Vale"), QStringLiteral("Yes, notes are allowed."), start.addSecs(5400)), question));
    add(from(kStudent, QStringLiteral("Amara Okafor"),
             QStringLiteral("%1 want to compare answers after the quiz?").arg(token(QStringLiteral("Bo Lind"), kClassmate)),
             start.addDays(1)));
    add(from(kTutor, QStringLiteral("Tutor"), QStringLiteral("Tip: the summary in module 2 covers most of the quiz."),
             start.addDays(1).addSecs(600)));
    QJsonObject edited = from(kClassmate, QStringLiteral("Bo Lind"), QStringLiteral("Sure, Thursday works (edited)"),
                              start.addDays(2));
    // An edit is shown by the timestamp alone. The content is already the edited text, and the
    // earlier wording is not kept anywhere.
    edited.insert(QStringLiteral("editedAt"), start.addDays(2).addSecs(120).toString(Qt::ISODateWithMs));
    const QJsonObject thursday = add(edited);
    // A deleted message stays in the list as a row with sender and time but empty content;
    // deletedAt is what tells it from a message that was sent empty.
    QJsonObject deleted = from(kClassmate, QStringLiteral("Bo Lind"), QString(), start.addDays(3));
    deleted.insert(QStringLiteral("deletedAt"), start.addDays(3).addSecs(60).toString(Qt::ISODateWithMs));
    add(deleted);
    add(from(kAdmin, QStringLiteral("Jonas Lindqvist"), QStringLiteral("@all The course room changes to B-204 next week."),
             start.addDays(4)));
    add(replyTo(from(kStaff, QStringLiteral("Dr Maren Vale"),
                     QStringLiteral("%1 your last assignment was excellent.").arg(token(QStringLiteral("Amara Okafor"), kStudent)),
                     start.addDays(5)),
                thursday));
    // The course index picks the word, so neighbouring groups differ: index 1 ends with "Monday",
    // index 2 with "Friday".
    add(from(kClassmate, QStringLiteral("Bo Lind"), QStringLiteral("Thanks everyone, see you %1").arg(index % 2 ? "Monday" : "Friday"),
             start.addDays(6)));
    // A reaction names its message by the stored id, which is why the welcome message was kept.
    // The lists userIds and names run in parallel, so a person has to stand at the same position
    // in both.
    provider.reactions.insert(groupId, QJsonArray{QJsonObject{{QStringLiteral("messageId"), welcome[u"id"]},
                                                              {QStringLiteral("emoji"), QString::fromUtf8("\xF0\x9F\x91\x8D")},
                                                              {QStringLiteral("userIds"), QJsonArray{kClassmate, kStudent}},
                                                              {QStringLiteral("names"), QJsonArray{QStringLiteral("Bo Lind"), QStringLiteral("Amara Okafor")}}}});
}

// A month of the main demo course's chat before its last week: about 280 messages a few hours
// apart, with every kind of body (mentions, "@all", links, right-to-left text, emoji alone, the
// Tutor's Markdown, replies, edits, deletions) and reactions on some. Deterministic.
void seedHistory(test::FakeChatService &chat, test::ChatProviderModule &provider, const QString &groupId,
                 const QDateTime &end)
{
    struct Voice {
        QString sender;
        QString name;
    };
    // The repeated entries are weights. Of five slots the student and the classmate hold two each
    // and staff one, so staff speak less often.
    const QList<Voice> people{{kStudent, QStringLiteral("Amara Okafor")},
                              {kClassmate, QStringLiteral("Bo Lind")},
                              {kStaff, QStringLiteral("Dr Maren Vale")},
                              {kClassmate, QStringLiteral("Bo Lind")},
                              {kStudent, QStringLiteral("Amara Okafor")}};
    const QStringList plain{
        QStringLiteral("Has anyone started the reading for this module?"),
        QStringLiteral("I found the second video easier to follow than the first one."),
        QStringLiteral("Does the deadline include the weekend?"),
        QStringLiteral("Thanks, that explanation helped a lot."),
        QStringLiteral("I'm stuck on question 4, the one about the case study."),
        QStringLiteral("Could we go over the diagram from lesson 3 again?"),
        QStringLiteral("Good morning everyone"),
        QStringLiteral("My notes for today are a bit messy, I'll tidy them up tonight."),
        QStringLiteral("Is there a recording of Tuesday's session?"),
        QStringLiteral("Same question here, I missed the last ten minutes."),
        QStringLiteral("The slides are in the module's resources."),
        QStringLiteral("I think the answer depends on how you read the second paragraph."),
    };
    const QStringList links{
        QStringLiteral("The article I mentioned: https://example.org/articles/team-rituals"),
        QStringLiteral("Worth a read before Thursday https://example.org/guide?part=2#summary"),
        QStringLiteral("Questions by mail are fine too: mailto:office@halvora.example"),
    };
    const QStringList rightToLeft{
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05DC\u05DB\u05D5\u05DC\u05DD, \u05E0\u05EA\u05E8\u05D0\u05D4 \u05D1\u05E9\u05D9\u05E2\u05D5\u05E8"),
        QStringLiteral("\u0634\u0643\u0631\u0627\u064B \u0639\u0644\u0649 \u0627\u0644\u0634\u0631\u062D"),
    };
    const QStringList emojiOnly{QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F389\U0001F389"),
                                QStringLiteral("\U0001F602"), QStringLiteral("\u2764\uFE0F \U0001F64F")};
    const QStringList tutor{
        QStringLiteral("**Three things to remember** from this module:\n"
                       "- agree on *when* the team meets\n- write decisions down\n- review them weekly\n\n"
                       "See `module-2/summary` for the worked example."),
        QStringLiteral("A quick check before the quiz:\n1. Name the two kinds of feedback.\n2. When does each work best?"),
        QStringLiteral("> Good teams make their rules visible.\n\nThat line from the reading is the heart of week 3."),
    };
    const int count = 280;
    // The history begins 40 days ago. With an end of seven days and one hour ago, that is close to
    // 2,847,600 s, or about 2.8 hours between messages for 280 of them. An end more than 40 days
    // back would make the span negative and turn the time order round.
    const qint64 span = QDateTime::currentDateTimeUtc().addDays(-40).secsTo(end);
    QList<QJsonObject> posted;
    for (int i = 0; i < count; ++i) {
        // Multiplying before dividing keeps the spacing even, and the 64-bit span leaves room for
        // the product. Row 0 falls at the start of the span, and row 279 one step before `end`, so
        // `end` itself is not reached.
        const QDateTime at = end.addSecs(-span + span * i / count);
        QJsonObject m;
        // Tutor rows are 5, 28, 51 and so on, and i / 23 steps through the three texts in turn.
        // This test comes before the choice by i % 17, so row 28, which would also be an emoji row
        // (28 % 17 is 11), goes to the Tutor.
        if (i % 23 == 5) {
            m = from(kTutor, QStringLiteral("Tutor"), tutor.at((i / 23) % tutor.size()), at);
        } else {
            // Within five rows i * 7 visits each slot once, and i / 5 shifts the start for the
            // next five, so the speakers do not repeat in a fixed pattern. Rows 0 to 4 take slots
            // 0, 2, 4, 1 and 3; row 5 takes slot 1.
            const Voice &who = people.at((i * 7 + i / 5) % people.size());
            QString text;
            // Each special kind of body comes up once in 17 rows, and i / 17 then grows by one, so
            // its list is used in order: rows 3, 20 and 37 take links 0, 1 and 2, and row 54
            // starts again at 0. The default step of 5 shares no factor with the 12 plain lines,
            // so it can reach them all.
            switch (i % 17) {
            case 3: text = links.at((i / 17) % links.size()); break;
            case 7: text = rightToLeft.at((i / 17) % rightToLeft.size()); break;
            case 11: text = emojiOnly.at((i / 17) % emojiOnly.size()); break;
            case 13:
                // Nobody mentions themselves: the classmate addresses the student, while the
                // student and staff address the classmate. Name and id are chosen by the same
                // test, so they stay a pair.
                text = QStringLiteral("%1 what did you get for the last exercise?")
                           .arg(token(who.sender == kClassmate ? QStringLiteral("Amara Okafor") : QStringLiteral("Bo Lind"),
                                      who.sender == kClassmate ? kStudent : kClassmate));
                break;
            case 15: text = QStringLiteral("@all a reminder: the quiz closes on Friday evening."); break;
            default: text = plain.at((i * 5) % plain.size()); break;
            }
            m = from(who.sender, who.name, text, at);
        }
        // At this point the list holds i messages, so the target is the one three rows back: row 4
        // answers row 1. The target may be a deleted row, as when row 139 answers row 136, and
        // then the snippet is empty.
        if (i % 9 == 4 && !posted.isEmpty()) {
            m = replyTo(m, posted.at(std::max<qsizetype>(0, posted.size() - 3)));
        }
        if (i % 29 == 8) {
            m.insert(QStringLiteral("editedAt"), at.addSecs(90).toString(Qt::ISODateWithMs));
        }
        // This comes after the text has been chosen because it overwrites the content. Sender,
        // time and any reply block remain, so the row still has its place in the conversation.
        if (i % 31 == 12) {
            m.insert(QStringLiteral("content"), QString());
            m.insert(QStringLiteral("deletedAt"), at.addSecs(300).toString(Qt::ISODateWithMs));
        }
        posted.append(chat.addMessage(groupId, m));
    }
    QJsonArray rows = provider.reactions.value(groupId);
    const QStringList quick{QStringLiteral("\U0001F44D"), QStringLiteral("\u2764\uFE0F"), QStringLiteral("\U0001F602"),
                            QStringLiteral("\U0001F62E")};
    for (int i = 2; i < posted.size(); i += 19) {
        if (posted.at(i).contains(QStringLiteral("deletedAt"))) {
            continue;
        }
        const bool both = i % 2 == 0;
        rows.append(QJsonObject{{QStringLiteral("messageId"), posted.at(i)[u"id"]},
                                {QStringLiteral("emoji"), quick.at((i / 19) % quick.size())},
                                {QStringLiteral("userIds"), both ? QJsonArray{kClassmate, kStaff} : QJsonArray{kClassmate}},
                                {QStringLiteral("names"), both ? QJsonArray{QStringLiteral("Bo Lind"), QStringLiteral("Dr Maren Vale")}
                                                               : QJsonArray{QStringLiteral("Bo Lind")}}});
    }
    provider.reactions.insert(groupId, rows);
}

// A Tutor draft that staff see before the group does.
void seedDraft(test::FakeChatService &chat, const QString &groupId, const QDateTime &at)
{
    // The question is stored first, since the draft's reply block needs its id.
    QJsonObject question = chat.addMessage(groupId, from(kStudent, QStringLiteral("Amara Okafor"),
                                                         QStringLiteral("How long should the reflection essay be?"), at));
    QJsonObject draft = replyTo(from(kTutor, QStringLiteral("Tutor"),
                                     QStringLiteral("Aim for **600 to 800 words**. Start from one situation in your own team."),
                                     at.addSecs(40)),
                                question);
    // The status is what makes this a draft. Without it the row would be an ordinary Tutor answer.
    draft.insert(QStringLiteral("status"), QStringLiteral("pending_approval"));
    chat.addMessage(groupId, draft);
}

// Stores a message and announces it, in that order, so that the event carries the stored object
// with its id. Events are addressed by conversation id, whereas messages are stored by group id,
// hence the lookup. An unknown group is ignored without an error.
void post(test::FakeChatService &chat, const QString &groupId, QJsonObject message)
{
    test::FakeChatService::Group *group = chat.group(groupId);
    if (!group) {
        return;
    }
    message = chat.addMessage(groupId, message);
    chat.emitEvent(group->conversationId, QStringLiteral("message.new"),
                   QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")},
                               {QStringLiteral("conversationId"), group->conversationId},
                               {QStringLiteral("message"), message}});
}

} // namespace

// Call this once the catalog module has been added to the service: both the course titles and the
// archived course are taken from it. If there is no catalog, the groups get numbered titles and
// the archived step is skipped. The chat object has to outlive the service's use of the module,
// which is given its address.
void installDemoChat(test::FakeProviderService &service, test::FakeChatService &chat)
{
    auto &provider = service.addModule<test::ChatProviderModule>(&chat);
    // A comment line every 15 s keeps the live streams from going idle.
    chat.sse.heartbeat = std::chrono::seconds(15);
    QHash<QString, QString> courseTitles;
    if (const auto *catalog = service.module<test::CatalogModule>()) {
        for (const QJsonValue &course : catalog->courses()) {
            courseTitles.insert(course[u"id"].toString(), course[u"title"].toString());
        }
    }
    QStringList groups;
    // The loop index starts at 0, but course numbers start at 1, hence the i + 1 in the calls
    // below.
    for (int i = 0; i < 25; ++i) {
        // The courses whose catalog record has a chat group (the enrolments carry the same).
        if (!test::CatalogModule::demoCourseHasChat(i + 1)) {
            continue;
        }
        // The number is padded to three digits, so index 1 gives "course-002" and
        // "group-course-002". The call to seedLongDemoChat below writes such a group id out by
        // hand and relies on this format.
        const QString courseId = QStringLiteral("course-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        const QString groupId = QStringLiteral("group-") + courseId;
        // The chat carries the course's name, as the enrolment does.
        const QString title = courseTitles.value(courseId, QStringLiteral("Course %1").arg(i + 1));
        chat.addGroup(groupId, title);
        chat.addMember(groupId, kStudent, QStringLiteral("Amara Okafor"));
        chat.addMember(groupId, kClassmate, QStringLiteral("Bo Lind"));
        chat.addMember(groupId, kStaff, QStringLiteral("Dr Maren Vale"), true);
        chat.addMember(groupId, kAdmin, QStringLiteral("Jonas Lindqvist"), true);
        chat.addMember(groupId, kTutor, QStringLiteral("Tutor"), true);
        // The demo student's first course with a chat holds the long history and the media.
        const bool main = i == 1;
        if (main) {
            // The history stops an hour before the first message of seedGroup, which starts seven
            // days ago. Running it first keeps the calls in time order, and the two stretches do
            // not overlap.
            seedHistory(chat, provider, groupId, QDateTime::currentDateTimeUtc().addDays(-7).addSecs(-3600));
        }
        seedGroup(chat, provider, groupId, title, i);
        if (main) {
            // Three hours ago for the draft and two for the media put both after seedGroup's last
            // message, which is a day old, and in the order they are added.
            seedDraft(chat, groupId, QDateTime::currentDateTimeUtc().addSecs(-3 * 3600));
            demo::seedDemoChatMedia(chat, groupId, QDateTime::currentDateTimeUtc().addSecs(-2 * 3600));
        }
        // The order matters later: the first entry gets the mention after the stream opens, and
        // the second gets Tutor answers as drafts. The handlers copy this list, so it must be
        // complete before they are connected.
        groups << groupId;
    }

    // One course's chat goes back 10,000 messages.
    demo::seedLongDemoChat(chat, provider, QStringLiteral("group-course-004"), 10'000);

    // An archived course keeps its chat group, but its chat stays hidden.
    if (auto *catalog = service.module<test::CatalogModule>()) {
        // This is a copy of the catalog's list. The loop changes the copy, stops at the first
        // archived course, and setCourses then hands the list back.
        QJsonArray courses = catalog->courses();
        for (qsizetype i = 0; i < courses.size(); ++i) {
            QJsonObject course = courses.at(i).toObject();
            if (course[u"status"].toString() != QLatin1String("ARCHIVED")) {
                continue;
            }
            const QString groupId = QStringLiteral("group-") + course[u"id"].toString();
            // The catalog record has to name the group, or nothing would link the course to the
            // chat made below. As toObject() yields a separate object, the changed course must
            // also be put back with replace().
            course.insert(QStringLiteral("murvexGroupId"), groupId);
            courses.replace(i, course);
            chat.addGroup(groupId, course[u"title"].toString());
            chat.addMember(groupId, kAdmin, QStringLiteral("Jonas Lindqvist"), true);
            chat.addMember(groupId, kStaff, QStringLiteral("Dr Maren Vale"), true);
            chat.addMessage(groupId, from(kStaff, QStringLiteral("Dr Maren Vale"),
                                          QStringLiteral("This course is archived; its chat is kept for the record."),
                                          QDateTime::currentDateTimeUtc().addDays(-200)));
            break;
        }
        catalog->setCourses(courses);
    }

    // The handlers and timers run long after this function has returned. Passing the chat as
    // context object drops them when it is destroyed, and the QPointer lets each callback check
    // again before using it.
    QPointer<test::FakeChatService> guarded(&chat);
    // Staff type, then answer; the Tutor thinks, then answers (a draft in the second course).
    QObject::connect(&chat, &test::FakeChatService::messagePosted, &chat,
                     [guarded, groups](const QString &groupId, const QJsonObject &message) {
                         // Posts by staff, the Tutor and the administrator get no answer. The
                         // automatic answers come from the first two, so they cannot set off
                         // further answers. Anyone else, the classmate included, is answered.
                         const QString sender = message[u"senderUserId"].toString();
                         if (!guarded || sender == kStaff || sender == kTutor || sender == kAdmin) {
                             return;
                         }
                         auto *group = guarded->group(groupId);
                         if (!group) {
                             return;
                         }
                         const QString conversation = group->conversationId;
                         guarded->emitEvent(conversation, QStringLiteral("typing"),
                                            QJsonObject{{QStringLiteral("type"), QStringLiteral("typing")},
                                                        {QStringLiteral("conversationId"), conversation},
                                                        {QStringLiteral("senderUserId"), kStaff},
                                                        {QStringLiteral("senderName"), QStringLiteral("Dr Maren Vale")}});
                         // The thinking row goes out as an event and is not stored here, so it
                         // leaves nothing in the history. Its id is built from the id of the post,
                         // which keeps the rows of two posts apart.
                         guarded->emitEvent(conversation, QStringLiteral("message.new"),
                                            QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")},
                                                        {QStringLiteral("conversationId"), conversation},
                                                        {QStringLiteral("message"),
                                                         QJsonObject{{QStringLiteral("id"), QStringLiteral("thinking-") + message[u"id"].toString()},
                                                                     {QStringLiteral("role"), QStringLiteral("assistant")},
                                                                     {QStringLiteral("status"), QStringLiteral("assistant.thinking")},
                                                                     {QStringLiteral("senderUserId"), kTutor}}}});
                         // Both timers start with the post, so staff answer after 3 s and the
                         // Tutor after 5 s, not 3 s and then 5 more. Each post starts its own
                         // pair, and answers to quick posts can interleave. The time of an answer
                         // is read when the timer fires.
                         QTimer::singleShot(3000, guarded.data(), [guarded, groupId, message] {
                             if (guarded) {
                                 post(*guarded, groupId,
                                      replyTo(from(kStaff, QStringLiteral("Dr Maren Vale"),
                                                   QStringLiteral("Thanks %1, good point. I'll cover it on Thursday.")
                                                       .arg(token(message[u"senderName"].toString(), message[u"senderUserId"].toString())),
                                                   QDateTime::currentDateTimeUtc()),
                                              message));
                             }
                         });
                         // The size is checked first because at(1) needs two entries; with fewer
                         // groups no answer becomes a draft. Working this out here means the timer
                         // has to capture just a flag.
                         const bool draft = groups.size() > 1 && groupId == groups.at(1);
                         QTimer::singleShot(5000, guarded.data(), [guarded, groupId, message, draft] {
                             if (!guarded) {
                                 return;
                             }
                             QJsonObject answer = replyTo(from(kTutor, QStringLiteral("Tutor"),
                                                               QStringLiteral("Here is a hint: look at the worked example in the last lesson."),
                                                               QDateTime::currentDateTimeUtc()),
                                                          message);
                             // The draft still goes through post(), so it is stored and announced
                             // like any other answer; the status alone sets it apart.
                             if (draft) {
                                 answer.insert(QStringLiteral("status"), QStringLiteral("pending_approval"));
                             }
                             post(*guarded, groupId, answer);
                         });
                     });

    // 20 s after the demo student's stream opens, staff mention them.
    QObject::connect(&chat, &test::FakeChatService::streamOpened, &chat, [guarded, groups](const QString &user) {
        // Streams of other users are ignored, and first() below needs a list that is not empty.
        // Each signal for the student starts a new timer, so opening the stream again brings
        // another mention.
        if (user != kStudent || groups.isEmpty()) {
            return;
        }
        QTimer::singleShot(20000, guarded.data(), [guarded, groups] {
            if (guarded) {
                post(*guarded, groups.first(),
                     from(kStaff, QStringLiteral("Dr Maren Vale"),
                          QStringLiteral("%1 could you share your notes from today with the group?")
                              .arg(token(QStringLiteral("Amara Okafor"), kStudent)),
                          QDateTime::currentDateTimeUtc()));
            }
        });
    });
}

} // namespace vardek::demo
