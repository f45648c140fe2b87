// The transcript's rules: rows, runs, the unread divider, day labels, the edit and delete
// windows, the read cursor's order, titles and the width rules.

#include "features/murvex/domain/course_chat_timeline.h"

#include <QTest>

using namespace vardek::murvex;

namespace {

const QDateTime kNow(QDate(2025, 3, 16), QTime(12, 0)); // a Sunday, local time

MurvexMessage msg(const QString &id, const QString &sender, const QDateTime &at, const QString &content = QStringLiteral("hi"))
{
    MurvexMessage m;
    m.id = id;
    m.senderUserId = sender;
    m.senderName = sender;
    m.role = QStringLiteral("user");
    m.content = content;
    m.createdAt = at;
    return m;
}

QString shape(const QList<ChatEntry> &entries)
{
    QStringList parts;
    for (const ChatEntry &e : entries) {
        switch (e.kind) {
        case ChatEntry::Kind::day: parts << QStringLiteral("D"); break;
        case ChatEntry::Kind::draft: parts << QStringLiteral("T"); break;
        case ChatEntry::Kind::unread: parts << QStringLiteral("U"); break;
        case ChatEntry::Kind::bubble:
            parts << QStringLiteral("%1%2%3").arg(e.startsRun ? QStringLiteral("[") : QString(), e.message.id,
                                                   e.endsRun ? QStringLiteral("]") : QString());
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestCourseChatTimeline : public QObject {
    Q_OBJECT

private slots:
    void entries_data()
    {
        QTest::addColumn<QList<MurvexMessage>>("messages");
        QTest::addColumn<QString>("expected");
        const QDateTime t = kNow.addSecs(-3600);
        QTest::newRow("empty") << QList<MurvexMessage>{} << QString();
        QTest::newRow("one") << QList<MurvexMessage>{msg("a", "u1", t)} << QStringLiteral("D [a]");
        QTest::newRow("300 s continues") << QList<MurvexMessage>{msg("a", "u1", t), msg("b", "u1", t.addSecs(300))}
                                         << QStringLiteral("D [a b]");
        QTest::newRow("300.001 s splits")
            << QList<MurvexMessage>{msg("a", "u1", t), msg("b", "u1", t.addMSecs(300'001))} << QStringLiteral("D [a] [b]");
        QTest::newRow("earlier date continues")
            << QList<MurvexMessage>{msg("a", "u1", t), msg("b", "u1", t.addSecs(-60))} << QStringLiteral("D [a b]");
        QTest::newRow("other sender") << QList<MurvexMessage>{msg("a", "u1", t), msg("b", "u2", t.addSecs(1))}
                                      << QStringLiteral("D [a] [b]");
        MurvexMessage deleted = msg("b", "u1", t.addSecs(2));
        deleted.deletedAt = t.addSecs(3);
        QTest::newRow("deleted splits in three")
            << QList<MurvexMessage>{msg("a", "u1", t), deleted, msg("c", "u1", t.addSecs(4))}
            << QStringLiteral("D [a] [b] [c]");
        MurvexMessage draft = msg("d", "bot", t.addSecs(2));
        draft.role = QStringLiteral("assistant");
        draft.status = QStringLiteral("pending_approval");
        QTest::newRow("after a draft starts a run")
            << QList<MurvexMessage>{msg("a", "u1", t), draft, msg("c", "u1", t.addSecs(4))} << QStringLiteral("D [a] T [c]");
        const QDateTime late(QDate(2025, 3, 15), QTime(23, 59, 30));
        QTest::newRow("midnight") << QList<MurvexMessage>{msg("a", "u1", late), msg("b", "u1", late.addSecs(60))}
                                  << QStringLiteral("D [a] D [b]");
        MurvexMessage anon = msg("a", QString(), t);
        anon.senderUserId.reset();
        anon.senderName.reset();
        MurvexMessage anon2 = anon;
        anon2.id = QStringLiteral("b");
        QTest::newRow("no sender stands alone") << QList<MurvexMessage>{anon, anon2} << QStringLiteral("D [a] [b]");
    }
    void entries()
    {
        QFETCH(QList<MurvexMessage>, messages);
        QFETCH(QString, expected);
        QCOMPARE(shape(buildChatEntries(messages, kNow)), expected);
    }

    void dayKeys()
    {
        const auto entries = buildChatEntries({msg("a", "u1", QDateTime(QDate(2025, 3, 7), QTime(9, 0)))}, kNow);
        QCOMPARE(entries.first().key, QStringLiteral("2025-03-07"));
        QCOMPARE(entries.first().label, QStringLiteral("7 March"));
    }

    void unread_data()
    {
        QTest::addColumn<QList<MurvexMessage>>("messages");
        QTest::addColumn<QString>("lastRead");
        QTest::addColumn<QString>("expected");
        const QDateTime t = kNow.addSecs(-3600);
        const QList<MurvexMessage> base{msg("a", "u2", t), msg("b", "me", t.addSecs(1)), msg("c", "u2", t.addSecs(2))};
        QTest::newRow("no cursor") << base << QString() << QStringLiteral("D [a] [b] [c]");
        QTest::newRow("on newest") << base << QStringLiteral("c") << QStringLiteral("D [a] [b] [c]");
        QTest::newRow("skips own") << base << QStringLiteral("a") << QStringLiteral("D [a] [b] U [c]");
        QTest::newRow("gone") << base << QStringLiteral("zz") << QStringLiteral("D [a] [b] [c]");
        QTest::newRow("only own and local after")
            << QList<MurvexMessage>{msg("a", "u2", t), msg("b", "me", t.addSecs(1)), msg("local-1", "u2", t.addSecs(2))}
            << QStringLiteral("a") << QStringLiteral("D [a] [b] [local-1]");
        QTest::newRow("after a day separator")
            << QList<MurvexMessage>{msg("a", "u2", t.addDays(-1)), msg("b", "u2", t)} << QStringLiteral("a")
            << QStringLiteral("D [a] D U [b]");
    }
    void unread()
    {
        QFETCH(QList<MurvexMessage>, messages);
        QFETCH(QString, lastRead);
        QFETCH(QString, expected);
        const auto entries = buildChatEntries(messages, kNow);
        const auto withUnread = chatEntriesWithUnread(
            entries, lastRead.isEmpty() ? std::nullopt : std::optional<QString>(lastRead), QStringLiteral("me"));
        QCOMPARE(shape(withUnread), expected);
    }

    void dayLabels_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");
        QTest::newRow("today") << kNow.addSecs(-11 * 3600) << QStringLiteral("Today");
        QTest::newRow("yesterday") << kNow.addDays(-1) << QStringLiteral("Yesterday");
        QTest::newRow("2 days") << kNow.addDays(-2) << QStringLiteral("Friday");
        QTest::newRow("6 days") << kNow.addDays(-6) << QStringLiteral("Monday");
        QTest::newRow("8 days") << QDateTime(QDate(2025, 3, 8), QTime(10, 0)) << QStringLiteral("8 March");
        QTest::newRow("last year") << QDateTime(QDate(2024, 3, 7), QTime(10, 0)) << QStringLiteral("7 March 2024");
        QTest::newRow("tomorrow") << kNow.addDays(1) << QStringLiteral("17 March");
        QTest::newRow("utc input") << kNow.toUTC() << QStringLiteral("Today");
    }
    void dayLabels()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        QCOMPARE(dayChipLabel(time, kNow), label);
    }

    void editing_data()
    {
        QTest::addColumn<MurvexMessage>("message");
        QTest::addColumn<bool>("editable");
        const MurvexMessage mine = msg("m1", "me", kNow.addSecs(-1200));
        QTest::newRow("exactly 20 min") << mine << true;
        QTest::newRow("20 min + 1 ms") << msg("m1", "me", kNow.addMSecs(-1'200'001)) << false;
        QTest::newRow("not mine") << msg("m1", "u2", kNow) << false;
        MurvexMessage withFile = mine;
        withFile.attachments = {MurvexAttachment{QStringLiteral("k"), QStringLiteral("image/png"), QStringLiteral("image"),
                                                 QStringLiteral("a.png"), std::nullopt, std::nullopt, std::nullopt}};
        QTest::newRow("attachment") << withFile << false;
        MurvexMessage failed = mine;
        failed.failed = true;
        QTest::newRow("failed") << failed << false;
        QTest::newRow("local") << msg("local-1", "me", kNow) << false;
        QTest::newRow("blank text") << msg("m1", "me", kNow, QStringLiteral("  ")) << false;
        MurvexMessage deleted = mine;
        deleted.deletedAt = kNow;
        QTest::newRow("deleted") << deleted << false;
    }
    void editing()
    {
        QFETCH(MurvexMessage, message);
        QFETCH(bool, editable);
        QCOMPARE(canEditMessage(message, QStringLiteral("me"), kNow), editable);
    }

    void deleting_data()
    {
        QTest::addColumn<MurvexMessage>("message");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("deletable");
        MurvexMessage failedLocal = msg("local-1", "u2", kNow);
        failedLocal.failed = true;
        QTest::newRow("failed local, anyone") << failedLocal << false << true;
        QTest::newRow("pending local") << msg("local-1", "me", kNow) << true << false;
        QTest::newRow("own") << msg("a", "me", kNow) << false << true;
        QTest::newRow("other's") << msg("a", "u2", kNow) << false << false;
        QTest::newRow("other's, staff") << msg("a", "u2", kNow) << true << true;
        MurvexMessage deleted = msg("a", "me", kNow);
        deleted.deletedAt = kNow;
        QTest::newRow("deleted, staff") << deleted << true << false;
    }
    void deleting()
    {
        QFETCH(MurvexMessage, message);
        QFETCH(bool, staff);
        QFETCH(bool, deletable);
        QCOMPARE(canDeleteMessage(staff, message, QStringLiteral("me")), deletable);
    }

    void incoming()
    {
        QVERIFY(chatMessageIsIncoming(msg("a", "u2", kNow), QStringLiteral("me")));
        QVERIFY(!chatMessageIsIncoming(msg("a", "me", kNow), QStringLiteral("me")));
        QVERIFY(!chatMessageIsIncoming(msg("local-a", "u2", kNow), QStringLiteral("me")));
        QVERIFY(chatMessageIsIncoming(msg("a", "me", kNow), std::nullopt));
    }

    void readCursor_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("forward");
        QTest::newRow("empty candidate") << QString() << QString() << false;
        QTest::newRow("no cursor") << QStringLiteral("b") << QString() << true;
        QTest::newRow("equal") << QStringLiteral("b") << QStringLiteral("b") << false;
        QTest::newRow("later") << QStringLiteral("c") << QStringLiteral("a") << true;
        QTest::newRow("earlier") << QStringLiteral("a") << QStringLiteral("c") << false;
        QTest::newRow("cursor gone") << QStringLiteral("a") << QStringLiteral("zz") << true;
        QTest::newRow("candidate unknown") << QStringLiteral("zz") << QStringLiteral("a") << false;
    }
    void readCursor()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, forward);
        const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QCOMPARE(readCursorMovesForward(candidate, current.isEmpty() ? std::nullopt : std::optional<QString>(current), ids),
                 forward);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("course");
        QTest::addColumn<QString>("title");
        QTest::newRow("16 raw characters") << QStringLiteral("abcdEFGH12345678") << QStringLiteral("Biology")
                                           << QStringLiteral("Biology");
        QTest::newRow("15 shown") << QStringLiteral("abcdEFGH1234567") << QStringLiteral("Biology")
                                  << QStringLiteral("abcdEFGH1234567");
        QTest::newRow("long with space") << QStringLiteral("Biology 101 study group") << QStringLiteral("B")
                                         << QStringLiteral("Biology 101 study group");
        QTest::newRow("nothing") << QStringLiteral("  ") << QStringLiteral(" ") << QStringLiteral("Chat");
    }
    void titles()
    {
        QFETCH(QString, name);
        QFETCH(QString, course);
        QFETCH(QString, title);
        QCOMPARE(readableChatTitle(name, course), title);
    }

    void widths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("bubble");
        QTest::newRow("400") << 400.0 << 12.0 << 315.84;
        QTest::newRow("599") << 599.0 << 12.0 << 483.0;
        QTest::newRow("600") << 600.0 << 34.0 << 308.56;
        QTest::newRow("800") << 800.0 << 40.0 << 417.6;
        QTest::newRow("1023") << 1023.0 << 46.69 << 520.0;
        QTest::newRow("1024") << 1024.0 << 54.72 << 520.0;
        QTest::newRow("1200") << 1200.0 << 124.0 << 520.0;
    }
    void widths()
    {
        QFETCH(double, width);
        QFETCH(double, inset);
        QFETCH(double, bubble);
        QVERIFY(qAbs(chatTranscriptInset(width) - inset) < 0.01);
        QVERIFY(qAbs(chatBubbleMaxWidth(width) - bubble) < 0.01);
    }

    void captionIcons_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("voice") << QStringLiteral("Voice message") << int(ReplyCaptionIcon::microphone);
        QTest::newRow("photo") << QStringLiteral("Photo") << int(ReplyCaptionIcon::photo);
        QTest::newRow("file") << QStringLiteral("notes.PDF") << int(ReplyCaptionIcon::document);
        QTest::newRow("sentence with dot") << QStringLiteral("see notes.pdf") << int(ReplyCaptionIcon::none);
        QTest::newRow("long extension") << QStringLiteral("a.abcdef") << int(ReplyCaptionIcon::none);
        QTest::newRow("text") << QStringLiteral("Hello") << int(ReplyCaptionIcon::none);
    }
    void captionIcons()
    {
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QCOMPARE(int(replyCaptionIcon(caption)), icon);
    }
};

QTEST_GUILESS_MAIN(TestCourseChatTimeline)
#include "tst_course_chat_timeline.moc"
