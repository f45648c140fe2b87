// The course chat's pure rules: mention syntax, records, texts, hides, reactions, unread counts,
// the alert rules and the outbox.

#include "features/administration/courses/domain/admin_course.h"
#include "features/murvex/domain/chat_alert_rules.h"
#include "features/murvex/domain/chat_hides.h"
#include "features/murvex/domain/chat_mentions.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/chat_outbox.h"
#include "features/murvex/domain/chat_reactions.h"
#include "features/murvex/domain/chat_unread.h"
#include "features/murvex/domain/murvex_message.h"
#include "core/network/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;

namespace {

QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

MurvexAttachment att(QString key = {}, QString mime = {}, QString kind = {}, QString name = {},
                     std::optional<int> duration = std::nullopt, std::optional<QString> poster = std::nullopt,
                     std::optional<QString> localPath = std::nullopt)
{
    return MurvexAttachment{key, mime, kind, name, duration, poster, localPath};
}

MurvexMessage msg(const QString &id, const QString &sender, qint64 seconds, const QString &content = QStringLiteral("hi"))
{
    MurvexMessage m;
    m.id = id;
    m.senderUserId = sender;
    m.content = content;
    m.createdAt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return m;
}

} // namespace

class TestChatDomain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mentionTokensRoundTrip()
    {
        const QString stored = QStringLiteral("@[Ann Lee](vardek:u1) hi");
        const DecodedChatMentions decoded = decodeChatMentions(stored);
        QCOMPARE(decoded.text, QStringLiteral("@Ann Lee hi"));
        QCOMPARE(decoded.marks, (QList<ChatMentionMark>{{QStringLiteral("Ann Lee"), QStringLiteral("u1")}}));
        QCOMPARE(encodeChatMentions(decoded.text, decoded.marks), stored);
    }

    void mentionTokenBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("token");
        QTest::newRow("name of 80") << QStringLiteral("@[%1](vardek:u1)").arg(QString(80, QLatin1Char('a'))) << true;
        QTest::newRow("name of 81") << QStringLiteral("@[%1](vardek:u1)").arg(QString(81, QLatin1Char('a'))) << false;
        QTest::newRow("id of 200") << QStringLiteral("@[A](vardek:%1)").arg(QString(200, QLatin1Char('x'))) << true;
        QTest::newRow("id of 201") << QStringLiteral("@[A](vardek:%1)").arg(QString(201, QLatin1Char('x'))) << false;
        QTest::newRow("space in id") << QStringLiteral("@[A](vardek:u 1)") << false;
        QTest::newRow("broken") << QStringLiteral("@[A](vardek:") << false;
    }
    void mentionTokenBounds()
    {
        QFETCH(QString, text);
        QFETCH(bool, token);
        QCOMPARE(!parseChatMentions(text).userIds.isEmpty(), token);
    }

    void encodeServesMarksInOrder()
    {
        const QList<ChatMentionMark> marks{{QStringLiteral("Ann"), QStringLiteral("u1")}, {QStringLiteral("Ann"), QStringLiteral("u2")}};
        QCOMPARE(encodeChatMentions(QStringLiteral("@Ann and @Ann and @Ann"), marks),
                 QStringLiteral("@[Ann](vardek:u1) and @[Ann](vardek:u2) and @Ann"));
        const QList<ChatMentionMark> both{{QStringLiteral("Ann"), QStringLiteral("u1")}, {QStringLiteral("Ann Lee"), QStringLiteral("u2")}};
        QCOMPARE(encodeChatMentions(QStringLiteral("@Ann Lee"), both), QStringLiteral("@[Ann Lee](vardek:u2)"));
        const QList<ChatMentionMark> ann{{QStringLiteral("Ann"), QStringLiteral("u1")}};
        QCOMPARE(encodeChatMentions(QStringLiteral("x@Ann @Anna"), ann), QStringLiteral("x@Ann @Anna"));
        QCOMPARE(mentionTokenName(QString(81, QLatin1Char('b'))).size(), 80);
    }

    void everyoneMention_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("everyone");
        QTest::newRow("full stop at end") << QStringLiteral("hello @all.") << true;
        QTest::newRow("parentheses") << QStringLiteral("(@all)") << true;
        QTest::newRow("comma") << QStringLiteral("@all, look") << true;
        QTest::newRow("stop and letter") << QStringLiteral("@all.x") << false;
        QTest::newRow("letter after") << QStringLiteral("@allx") << false;
        QTest::newRow("letter before") << QStringLiteral("x@all") << false;
        QTest::newRow("after @") << QStringLiteral("@@all") << false;
        QTest::newRow("next line") << QStringLiteral("hi\n@all") << true;
    }
    void everyoneMention()
    {
        QFETCH(QString, text);
        QFETCH(bool, everyone);
        QCOMPARE(parseChatMentions(text).everyone, everyone);
    }

    void activeQuery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("query");
        QTest::newRow("after space") << QStringLiteral("hi @jo") << 6 << 3 << QStringLiteral("jo");
        QTest::newRow("inside word") << QStringLiteral("hi@jo") << 5 << -1 << QString();
        QTest::newRow("81 long") << (QStringLiteral("@") + QString(81, QLatin1Char('a'))) << 82 << -1 << QString();
        QTest::newRow("line break") << QStringLiteral("@jo\nx") << 5 << -1 << QString();
        QTest::newRow("empty query") << QStringLiteral("@") << 1 << 0 << QString();
    }
    void activeQuery()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, index);
        QFETCH(QString, query);
        const auto found = activeMentionQuery(text, cursor);
        QCOMPARE(found.has_value(), index >= 0);
        if (found) {
            QCOMPARE(found->index, index);
            QCOMPARE(found->query, query);
        }
    }

    void choices()
    {
        QList<ChatMember> members;
        for (int i = 0; i < 10; ++i) {
            members.append(ChatMember{QStringLiteral("u%1").arg(i), QStringLiteral("Member %1").arg(i), false});
        }
        members.prepend(ChatMember{QStringLiteral("me"), QStringLiteral("Me Myself"), false});
        const auto all = mentionChoices(QStringLiteral("me"), members, QString(), true);
        QCOMPARE(all.size(), 6);
        QVERIFY(all.first().everyone);
        QCOMPARE(all.at(1).member->userId, QStringLiteral("u0"));
        QVERIFY(mentionAllMatches(QStringLiteral("al")));
        QVERIFY(!mentionAllMatches(QStringLiteral("alla")));
        QCOMPARE(ChatMember::fromJson(obj(R"({"userId": 42, "name": " Bo ", "isStaff": "yes"})")),
                 (ChatMember{QStringLiteral("42"), QStringLiteral("Bo"), false}));
    }

    void messageRecords()
    {
        const MurvexMessage m = MurvexMessage::fromJson(obj(
            R"({"id":"m1","senderUserId":"","senderExternalSubject":"s1","replyTo":"text",
                "attachments":[{"key":"a/1712_5_notes.m4a","contentType":"audio/mp4","durationSec":12.6,"localPath":"/tmp/x"}, 3]})"));
        QCOMPARE(m.senderUserId, QStringLiteral("s1"));
        QVERIFY(!m.replyTo);
        QCOMPARE(m.attachments.size(), 1);
        QCOMPARE(m.attachments.first().name, QStringLiteral("notes.m4a"));
        QCOMPARE(m.attachments.first().kind, QStringLiteral("audio"));
        QCOMPARE(m.attachments.first().durationSec, 13);
        // A service's message carries no local path.
        QVERIFY(!m.attachments.first().localPath);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, MurvexMessage::fromJson(obj(R"({"id":"m1","role":3})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, MurvexMessage::fromJson(obj(R"({"id":"m1","attachments":{}})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, MurvexMessage::fromJson(obj(R"({"content":"x"})")));

        MurvexMessage local = msg(QStringLiteral("local-1"), QStringLiteral("me"), 100);
        local.role = QStringLiteral("user");
        local.attachments = {att(QString(), QStringLiteral("audio/mp4"), QStringLiteral("audio"),
                                              QStringLiteral("voice.m4a"), 3, std::nullopt, QStringLiteral("/v/1.m4a"))};
        local.replyTo = MurvexReply{QStringLiteral("m0"), std::nullopt, QStringLiteral("Ann"), std::nullopt, QStringLiteral("hey"), std::nullopt, true};
        local.failed = true;
        const MurvexMessage back = MurvexMessage::fromLocalJson(local.toLocalJson());
        QCOMPARE(back.attachments, local.attachments);
        QCOMPARE(back.replyTo, local.replyTo);
        QCOMPARE(back.createdAt, local.createdAt);
        QVERIFY(!back.failed);
        QCOMPARE(chatWireContent(QStringLiteral("  \n")), QString(QChar(0x200B)));
        QCOMPARE(kindForMime(QStringLiteral("IMAGE/PNG")), QStringLiteral("file"));
        QVERIFY(isChatVideo(att(QString(), QStringLiteral("VIDEO/MP4"), QStringLiteral("file"), QString())));
    }

    void keepsFileNames()
    {
        const QList<MurvexAttachment> previous{{QStringLiteral("k1"), QStringLiteral("application/pdf"), QStringLiteral("file"), QStringLiteral("lecture.pdf")}};
        const QList<MurvexAttachment> next{{QStringLiteral("k2"), QStringLiteral("application/pdf"), QStringLiteral("file"), QStringLiteral("1712345_3f2a9c1e-aaaa.pdf")}};
        QCOMPARE(keepChatFileNames(previous, next).first().name, QStringLiteral("lecture.pdf"));
        const QList<MurvexAttachment> named{{QStringLiteral("k2"), QStringLiteral("application/pdf"), QStringLiteral("file"), QStringLiteral("notes.pdf")}};
        QCOMPARE(keepChatFileNames(previous, named), named);
        QList<MurvexAttachment> image{{QStringLiteral("k2"), QStringLiteral("image/png"), QStringLiteral("image"), QStringLiteral("a.png")}};
        QList<MurvexAttachment> withDuration{{QStringLiteral("k2"), QStringLiteral("image/png"), QStringLiteral("image"), QStringLiteral("a.png"), 5}};
        QVERIFY(!keepVoiceDurations(withDuration, image).first().durationSec);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("caption");
        QTest::newRow("photo") << QString(QChar(0x200B)) << QStringLiteral("image/png") << QStringLiteral("p.png") << QString() << QStringLiteral("Photo");
        QTest::newRow("voice transcript") << QStringLiteral("[Voice submission - duration 0:12]\nYou\nhello") << QStringLiteral("audio/mp4")
                                          << QStringLiteral("voice.m4a") << QString() << QStringLiteral("Voice message");
        QTest::newRow("video transcript") << QStringLiteral("[Voice submission - duration 0:12]\nyou\nhello") << QStringLiteral("video/mp4")
                                          << QStringLiteral("v.mp4") << QStringLiteral("hello") << QStringLiteral("hello");
        QTest::newRow("pptx ids") << QString() << QStringLiteral("application/x") << QStringLiteral("1712_3f2a9c1e-aaaa.pptx") << QString() << QStringLiteral("PowerPoint");
        QTest::newRow("no extension") << QString() << QStringLiteral("application/x") << QStringLiteral("1712_3f2a9c1e-aaaa") << QString() << QStringLiteral("Document");
        QTest::newRow("mention") << QStringLiteral("@[Ann](vardek:u1) hi") << QString() << QString() << QStringLiteral("@[Ann](vardek:u1) hi") << QStringLiteral("@Ann hi");
    }
    void texts()
    {
        QFETCH(QString, content);
        QFETCH(QString, mime);
        QFETCH(QString, name);
        QFETCH(QString, visible);
        QFETCH(QString, caption);
        MurvexMessage m = msg(QStringLiteral("m1"), QStringLiteral("s"), 1, content);
        if (!mime.isEmpty()) {
            m.attachments = {att(name, mime, kindForMime(mime), name)};
        }
        QCOMPARE(visibleChatText(m), visible);
        QCOMPARE(replyCaption(m), caption);
    }

    void captionCountsCodePoints()
    {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        MurvexMessage m = msg(QStringLiteral("m"), QStringLiteral("s"), 1, emoji.repeated(80));
        QCOMPARE(replyCaption(m, 80), emoji.repeated(80));
        m.content = emoji.repeated(81);
        QCOMPARE(replyCaption(m, 80), emoji.repeated(80) + QChar(0x2026));
        m.deletedAt = QDateTime::currentDateTimeUtc();
        QCOMPARE(replyCaption(m), QStringLiteral("Message deleted"));
        QVERIFY(readableChatFileName(QStringLiteral(".env")).isEmpty());
    }

    void hides()
    {
        QVERIFY(decodeChatHides(QStringLiteral("{}")).isEmpty());
        QVERIFY(decodeChatHides(QStringLiteral("garbage")).isEmpty());
        const auto list = decodeChatHides(QStringLiteral(R"([{"groupId":"g","messageId":""},{"groupId":"g","messageId":"m","storageKey":""},7])"));
        QCOMPARE(list.size(), 1);
        QVERIFY(!list.first().storageKey);
        QVERIFY((ChatHide{QStringLiteral("g"), QStringLiteral("m"), std::nullopt}).sameAs(ChatHide{QStringLiteral("g"), QStringLiteral("m"), QString()}));
        const auto answered = readChatHidesAnswer(QStringLiteral("g"), QJsonDocument::fromJson(R"({"hides":[{"messageId":5}]})").object());
        QCOMPARE(answered.first().messageId, QStringLiteral("5"));

        MurvexMessage one = msg(QStringLiteral("m1"), QStringLiteral("s"), 1, QString());
        one.attachments = {att(QStringLiteral("k1"), QStringLiteral("image/png"), QStringLiteral("image"), QStringLiteral("a.png"))};
        MurvexMessage two = msg(QStringLiteral("m2"), QStringLiteral("s"), 2, QString());
        two.attachments = {one.attachments.first(), att(QStringLiteral("k2"), QStringLiteral("image/png"), QStringLiteral("image"), QStringLiteral("b.png"))};
        const QList<ChatHide> hidden{{QStringLiteral("g"), QStringLiteral("m1"), QStringLiteral("k1")}, {QStringLiteral("g"), QStringLiteral("m2"), QStringLiteral("k1")}};
        const auto shown = applyChatHides({one, two}, QStringLiteral("g"), hidden);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().attachments.size(), 1);
        const QList<MurvexMessage> same{one};
        QCOMPARE(applyChatHides(same, QStringLiteral("other"), hidden), same);
    }

    void reactionAnswers()
    {
        const auto snapshot = readChatReactionsAnswer(QJsonDocument::fromJson(
            R"({"data":null,"items":[{"messageId":"m","emoji":"x","count":2.6},{"messageId":"m","emoji":"y","count":0},{"messageId":"m","emoji":"z","count":"4"}]})").object());
        QVERIFY(snapshot.loaded);
        QCOMPARE(snapshot.reactions.value(QStringLiteral("m")).size(), 2);
        QCOMPARE(snapshot.reactions.value(QStringLiteral("m")).at(0).count, 3);
        QCOMPARE(snapshot.reactions.value(QStringLiteral("m")).at(1).count, 1);
        QVERIFY(!readChatReactionsAnswer(QJsonDocument::fromJson(R"({"data":{},"items":[]})").object()).loaded);

        const QString thumbs = quickReactions().at(0);
        const QString heart = quickReactions().at(1);
        const auto swapped = toggleReactionBadges({ChatReactionBadge{thumbs, 1, true, {}}}, heart);
        QCOMPARE(swapped, (QList<ChatReactionBadge>{ChatReactionBadge{heart, 1, true, {}}}));
        const auto less = toggleReactionBadges({ChatReactionBadge{thumbs, 3, true, {}}}, thumbs);
        QCOMPARE(less, (QList<ChatReactionBadge>{ChatReactionBadge{thumbs, 2, false, {}}}));
        const QList<ChatReactionBadge> unchanged{ChatReactionBadge{thumbs, 1, false, {}}};
        QCOMPARE(toggleReactionBadges(unchanged, QString(QChar(0x2764))), unchanged);

        const auto store = decodeChatReactionStore(QStringLiteral(R"({"reactions":{"m":[{"emoji":"%1","count":0},{"emoji":"x"}]}})").arg(thumbs));
        QCOMPARE(store.reactions.value(QStringLiteral("m")).size(), 1);
        QCOMPARE(store.reactions.value(QStringLiteral("m")).first().count, 0);
        QVERIFY(decodeChatReactionStore(QStringLiteral("null")).reactions.isEmpty());
        // A stored count past any int keeps the largest count the answers give.
        const auto huge = decodeChatReactionStore(QStringLiteral(R"({"reactions":{"m":[{"emoji":"%1","count":1e20}]}})").arg(thumbs));
        QCOMPARE(huge.reactions.value(QStringLiteral("m")).first().count, 1000000000);
    }

    void unread_data()
    {
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("overflow");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("on newest") << QStringLiteral("m5") << QStringLiteral("me") << false << 0 << false << false;
        QTest::newRow("three later") << QStringLiteral("m2") << QStringLiteral("me") << false << 1 << false << false;
        QTest::newRow("not on page") << QStringLiteral("gone") << QStringLiteral("me") << false << 3 << true << false;
        QTest::newRow("no cursor") << QString() << QStringLiteral("me") << false << 0 << false << true;
        QTest::newRow("no viewer") << QStringLiteral("m2") << QString() << false << 2 << false << false;
        // Staff see the Tutor's drafts on the page, so a draft after the cursor is unread for them.
        QTest::newRow("staff: the draft counts") << QStringLiteral("m2") << QStringLiteral("me") << true << 2 << false << false;
        QTest::newRow("staff: on the draft") << QStringLiteral("d6") << QStringLiteral("me") << true << 0 << false << false;
    }
    void unread()
    {
        QFETCH(QString, cursor);
        QFETCH(QString, viewer);
        QFETCH(bool, staff);
        QFETCH(int, count);
        QFETCH(bool, overflow);
        QFETCH(bool, unknown);
        MurvexMessage deleted = msg(QStringLiteral("m4"), QStringLiteral("other"), 4);
        deleted.deletedAt = QDateTime::fromSecsSinceEpoch(5, Qt::UTC);
        // A student never sees the Tutor's drafts, and nobody its thinking marks.
        MurvexMessage draft = msg(QStringLiteral("d6"), QStringLiteral("bot"), 6);
        draft.status = QStringLiteral("pending_approval");
        MurvexMessage thinking = msg(QStringLiteral("t7"), QStringLiteral("bot"), 7);
        thinking.status = QStringLiteral("assistant.thinking");
        const QList<MurvexMessage> page{msg(QStringLiteral("m5"), QStringLiteral("other"), 5), msg(QStringLiteral("m1"), QStringLiteral("other"), 1),
                                        msg(QStringLiteral("m2"), QStringLiteral("other"), 2), msg(QStringLiteral("m3"), QStringLiteral("me"), 3), deleted,
                                        msg(QStringLiteral("local-9"), QStringLiteral("x"), 9), draft, thinking};
        const auto result = courseChatUnreadFromMessages(page, cursor.isEmpty() ? std::nullopt : std::optional(cursor),
                                                         viewer.isEmpty() ? std::nullopt : std::optional(viewer), staff);
        QCOMPARE(result, (CourseChatUnread{count, overflow, unknown}));
    }

    void alertRules()
    {
        MurvexMessage m = msg(QStringLiteral("m1"), QStringLiteral("other"), 1, QString(141, QLatin1Char('a')));
        QCOMPARE(courseChatAlertPreview(m), QString(137, QLatin1Char('a')) + QStringLiteral("..."));
        m.content = QStringLiteral("a  \n b");
        QCOMPARE(courseChatAlertPreview(m), QStringLiteral("a b"));
        m.content.clear();
        m.attachments = {att()};
        QCOMPARE(courseChatAlertBody(m), QStringLiteral("Someone sent an attachment"));
        const std::optional<QString> me = QStringLiteral("me");
        QVERIFY(shouldShowCourseChatAlert(QStringLiteral("c"), QStringLiteral("message.new"), m, std::nullopt, me, false));
        QVERIFY(!shouldShowCourseChatAlert(QStringLiteral("c"), QStringLiteral("message.new"), m, QStringLiteral("c"), me, false));
        QVERIFY(!shouldShowCourseChatAlert(QStringLiteral("c"), QStringLiteral("typing"), m, std::nullopt, me, false));
        m.status = QStringLiteral("pending_approval");
        QVERIFY(!shouldShowCourseChatAlert(QStringLiteral("c"), QStringLiteral("message.new"), m, std::nullopt, me, false));
        QVERIFY(shouldShowCourseChatAlert(QStringLiteral("c"), QStringLiteral("message.new"), m, std::nullopt, me, true));

        MurvexMessage mention = msg(QStringLiteral("m2"), QStringLiteral("other"), 1, QStringLiteral("@[Me](vardek:me) look"));
        QCOMPARE(courseChatMuteBreak(mention, me, false), ChatMuteBreak::mention);
        MurvexMessage everyone = msg(QStringLiteral("m3"), QStringLiteral("other"), 1, QStringLiteral("@all look"));
        QCOMPARE(courseChatMuteBreak(everyone, me, true), ChatMuteBreak::everyone);
        QVERIFY(!courseChatMuteBreak(everyone, me, false));
        MurvexMessage reply = msg(QStringLiteral("m4"), QStringLiteral("other"), 1);
        reply.replyTo = MurvexReply{QStringLiteral("x"), std::nullopt, std::nullopt, QStringLiteral(" me "), std::nullopt, std::nullopt, false};
        QCOMPARE(courseChatMuteBreak(reply, me, false), ChatMuteBreak::reply);
    }

    // A long preview is cut between two characters as the reader sees them: never inside a
    // surrogate pair, a flag or a joined emoji.
    void alertPreviewKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("preview");
        const QString a136(136, QLatin1Char('a'));
        const QString thumbs = QStringLiteral("\U0001F44D");
        const QString flag = QStringLiteral("\U0001F1F8\U0001F1EA");
        const QString family = QStringLiteral("\U0001F469\u200D\U0001F467");
        QTest::newRow("pair across the cut") << a136 + thumbs + QString(10, QLatin1Char('b')) << a136 + QStringLiteral("...");
        QTest::newRow("pair before the cut") << QString(135, QLatin1Char('a')) + thumbs + QString(10, QLatin1Char('b'))
                                             << QString(135, QLatin1Char('a')) + thumbs + QStringLiteral("...");
        QTest::newRow("flag across the cut") << QString(134, QLatin1Char('a')) + flag + QString(10, QLatin1Char('b'))
                                             << QString(134, QLatin1Char('a')) + QStringLiteral("...");
        QTest::newRow("joined emoji across the cut") << QString(133, QLatin1Char('a')) + family + QString(10, QLatin1Char('b'))
                                                     << QString(133, QLatin1Char('a')) + QStringLiteral("...");
        QTest::newRow("emoji only") << thumbs.repeated(80) << thumbs.repeated(68) + QStringLiteral("...");
    }
    void alertPreviewKeepsWholeCharacters()
    {
        QFETCH(QString, content);
        QFETCH(QString, preview);
        MurvexMessage m = msg(QStringLiteral("m1"), QStringLiteral("other"), 1, content);
        QCOMPARE(courseChatAlertPreview(m), preview);
        m.senderName = QStringLiteral("Bo");
        QCOMPARE(courseChatAlertBody(m), QStringLiteral("Bo: ") + preview);
        for (qsizetype i = 0; i < preview.size(); ++i) {
            QVERIFY(!preview.at(i).isHighSurrogate() || (i + 1 < preview.size() && preview.at(i + 1).isLowSurrogate()));
        }
    }

    // The administrators' course record offers the chat by the same rule as the student's:
    // not archived and with a chat group that is not empty.
    void adminCourseChat_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("groupId"); // "-" for none
        QTest::addColumn<bool>("hasChat");
        using S = admin_courses::CourseStatus;
        QTest::newRow("published with a group") << int(S::published) << QString("g-1") << true;
        QTest::newRow("draft with a group") << int(S::draft) << QString("g-1") << true;
        QTest::newRow("archived with a group") << int(S::archived) << QString("g-1") << false;
        QTest::newRow("published, empty group") << int(S::published) << QString("") << false;
        QTest::newRow("published, no group") << int(S::published) << QString("-") << false;
    }

    void adminCourseChat()
    {
        QFETCH(int, status);
        QFETCH(QString, groupId);
        QFETCH(bool, hasChat);
        admin_courses::AdminCourse course;
        course.status = admin_courses::CourseStatus(static_cast<admin_courses::CourseStatus::Value>(status));
        course.murvexGroupId = groupId == "-" ? std::nullopt : std::optional<QString>(groupId);
        QCOMPARE(hasCourseChat(course), hasChat);
    }

    void outbox()
    {
        for (const char *text : {"[]", "{}", "null", "[broken"}) {
            QVERIFY(decodeChatOutbox(QString::fromLatin1(text)).isEmpty());
        }
        const auto decoded = decodeChatOutbox(QStringLiteral(
            R"([{"id":"local-1","content":"a","pending":true,"failed":false},{"id":"m1","pending":true},{"id":"local-2","pending":false,"failed":false}])"));
        QCOMPARE(decoded.size(), 1);
        QVERIFY(decoded.first().failed);
        QVERIFY(!decoded.first().pending);
        QCOMPARE(voiceFileExtension(QStringLiteral("voice.m4a")), QStringLiteral("m4a"));
        QCOMPARE(voiceFileExtension(QStringLiteral("voice.")), QStringLiteral("m4a"));
        QCOMPARE(voiceFileExtension(QStringLiteral("a.abcdefghi")), QStringLiteral("m4a"));
        QCOMPARE(voiceFileExtension(QStringLiteral("a.OGG")), QStringLiteral("ogg"));
        QCOMPARE(safeVoiceSegment(QStringLiteral("a/b c")), QStringLiteral("a_b_c"));
        QCOMPARE(safeVoiceSegment(QStringLiteral("..")), QStringLiteral("voice"));
        QCOMPARE(safeVoiceSegment(QString()), QStringLiteral("voice"));
    }
};

QTEST_GUILESS_MAIN(TestChatDomain)
#include "tst_chat_domain.moc"
