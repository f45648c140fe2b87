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

const QString kStudent = test::FakeChatService::chatUserIdFor(QStringLiteral("user-student-1"));
const QString kAdmin = test::FakeChatService::chatUserIdFor(QStringLiteral("user-admin-1"));
const QString kClassmate = QStringLiteral("murvex-classmate");
const QString kStaff = QStringLiteral("murvex-staff");
const QString kTutor = QStringLiteral("bot-tutor");

QString token(const QString &name, const QString &id)
{
    return QStringLiteral("@[%1](vardek:%2)").arg(name, id);
}

QJsonObject from(const QString &sender, const QString &name, const QString &content, const QDateTime &at)
{
    QJsonObject message{{QStringLiteral("content"), content},
                        {QStringLiteral("senderUserId"), sender},
                        {QStringLiteral("senderName"), name},
                        {QStringLiteral("createdAt"), at.toString(Qt::ISODateWithMs)},
                        {QStringLiteral("role"), sender == kTutor ? QStringLiteral("assistant") : QStringLiteral("user")}};
    return message;
}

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
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-7);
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
    edited.insert(QStringLiteral("editedAt"), start.addDays(2).addSecs(120).toString(Qt::ISODateWithMs));
    const QJsonObject thursday = add(edited);
    QJsonObject deleted = from(kClassmate, QStringLiteral("Bo Lind"), QString(), start.addDays(3));
    deleted.insert(QStringLiteral("deletedAt"), start.addDays(3).addSecs(60).toString(Qt::ISODateWithMs));
    add(deleted);
    add(from(kAdmin, QStringLiteral("Jonas Lindqvist"), QStringLiteral("@all The course room changes to B-204 next week."),
             start.addDays(4)));
    add(replyTo(from(kStaff, QStringLiteral("Dr Maren Vale"),
                     QStringLiteral("%1 your last assignment was excellent.").arg(token(QStringLiteral("Amara Okafor"), kStudent)),
                     start.addDays(5)),
                thursday));
    add(from(kClassmate, QStringLiteral("Bo Lind"), QStringLiteral("Thanks everyone, see you %1").arg(index % 2 ? "Monday" : "Friday"),
             start.addDays(6)));
    provider.reactions.insert(groupId, QJsonArray{QJsonObject{{QStringLiteral("messageId"), welcome[u"id"]},
                                                              {QStringLiteral("emoji"), QString::fromUtf8("\xF0\x9F\x91\x8D")},
                                                              {QStringLiteral("userIds"), QJsonArray{kClassmate, kStudent}},
                                                              {QStringLiteral("names"), QJsonArray{QStringLiteral("Bo Lind"), QStringLiteral("Amara Okafor")}}}});
}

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
    for (int i = 0; i < 25; ++i) {
        if (i % 3 == 2) {
            continue;
        }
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
        seedGroup(chat, provider, groupId, title, i);
        // The media go to the first of the student's courses whose catalog record names its chat.
        if (i == 1) {
            demo::seedDemoChatMedia(chat, groupId, QDateTime::currentDateTimeUtc().addSecs(-2 * 3600));
        }
        groups << groupId;
    }

    // One course's chat goes back 10,000 messages.
    demo::seedLongDemoChat(chat, provider, QStringLiteral("group-course-004"), 10'000);

    QPointer<test::FakeChatService> guarded(&chat);
    // Staff type, then answer; the Tutor thinks, then answers (a draft in the second course).
    QObject::connect(&chat, &test::FakeChatService::messagePosted, &chat,
                     [guarded, groups](const QString &groupId, const QJsonObject &message) {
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
                         guarded->emitEvent(conversation, QStringLiteral("message.new"),
                                            QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")},
                                                        {QStringLiteral("conversationId"), conversation},
                                                        {QStringLiteral("message"),
                                                         QJsonObject{{QStringLiteral("id"), QStringLiteral("thinking-") + message[u"id"].toString()},
                                                                     {QStringLiteral("role"), QStringLiteral("assistant")},
                                                                     {QStringLiteral("status"), QStringLiteral("assistant.thinking")},
                                                                     {QStringLiteral("senderUserId"), kTutor}}}});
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
                         const bool draft = groups.size() > 1 && groupId == groups.at(1);
                         QTimer::singleShot(5000, guarded.data(), [guarded, groupId, message, draft] {
                             if (!guarded) {
                                 return;
                             }
                             QJsonObject answer = replyTo(from(kTutor, QStringLiteral("Tutor"),
                                                               QStringLiteral("Here is a hint: look at the worked example in the last lesson."),
                                                               QDateTime::currentDateTimeUtc()),
                                                          message);
                             if (draft) {
                                 answer.insert(QStringLiteral("status"), QStringLiteral("pending_approval"));
                             }
                             post(*guarded, groupId, answer);
                         });
                     });

    // 20 s after the demo student's stream opens, staff mention them.
    QObject::connect(&chat, &test::FakeChatService::streamOpened, &chat, [guarded, groups](const QString &user) {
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
