// The conversation's message list: it reads as the flat list it stands for across block
// boundaries, a copy never sees a later change of the original (or the other way round), and
// putting one live message in gives what the full presentation rule gives.

#include "features/murvex/application/course_chat_controller.h"
#include "features/murvex/domain/chat_message_list.h"

#include <QTest>

using namespace vardek;
using namespace vardek::murvex;

namespace {

// Drives ChatMessageList and a plain QList through the same steps and compares message ids in
// order, so the plain list is the reference for correct behaviour. The helpers build messages on
// one fixed timeline, which lets a row name a position just by giving an id and a second. Each
// slot gets its rows from the function of the same name ending in _data. The last slot uses
// CourseChatController::present() as the reference for place(), starting both from the same
// already presented messages.
const QDateTime kStart(QDate(2026, 1, 10), QTime(9, 0), Qt::UTC);

// The second is an offset from kStart and may be negative, which puts the message before all the
// numbered ones. Without a status argument the field stays nullopt, which is different from an
// empty string.
MurvexMessage message(const QString &id, int second, std::optional<QString> status = std::nullopt)
{
    MurvexMessage m;
    m.id = id;
    m.content = QStringLiteral("text of ") + id;
    m.createdAt = kStart.addSecs(second);
    m.status = std::move(status);
    return m;
}

QList<MurvexMessage> numbered(int count)
{
    QList<MurvexMessage> list;
    for (int i = 0; i < count; ++i) {
        // Zero padding to five digits makes the ids sort as text in the same order as their times.
        // Index 100 becomes "m00100" at 1000 s, and the rows further down count on this mapping.
        list.append(message(QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0')), i * 10));
    }
    return list;
}

// Walks the list through its own iterators, so comparing the result with the QList overload also
// tests iteration from one block into the next.
QStringList ids(const ChatMessageList &list)
{
    QStringList out;
    for (const MurvexMessage &m : list) {
        out << m.id;
    }
    return out;
}

QStringList ids(const QList<MurvexMessage> &list)
{
    QStringList out;
    for (const MurvexMessage &m : list) {
        out << m.id;
    }
    return out;
}

} // namespace

class ChatMessageListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAsTheFlatList_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("one block") << int(ChatMessageList::kBlockSize);
        QTest::newRow("one past a block") << int(ChatMessageList::kBlockSize) + 1;
        QTest::newRow("several blocks") << int(ChatMessageList::kBlockSize) * 3 + 17;
    }
    void readsAsTheFlatList()
    {
        QFETCH(int, count);
        const QList<MurvexMessage> flat = numbered(count);
        const ChatMessageList list(flat);
        QCOMPARE(list.size(), flat.size());
        QCOMPARE(list.isEmpty(), flat.isEmpty());
        QCOMPARE(ids(list), ids(flat));
        QCOMPARE(ids(list.toList()), ids(flat));
        // first() and last() need at least one element, so the empty row skips them.
        if (count > 0) {
            QCOMPARE(list.first().id, flat.first().id);
            QCOMPARE(list.last().id, flat.last().id);
            QCOMPARE(list.lastIndexOfId(flat.last().id), flat.size() - 1);
        }
        QCOMPARE(list.lastIndexOfId(QStringLiteral("none")), -1);
    }

    void changesMatchTheFlatListAndNeverReachACopy_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("at");
        const int block = int(ChatMessageList::kBlockSize);
        for (const char *change : {"append", "replace", "duplicate", "insert", "remove"}) {
            // The positions are the first message, both sides of the first block boundary, and one
            // inside the third block. The list under test holds 2 * block + 40 messages, so all of
            // them are valid indexes.
            for (int at : {0, block - 1, block, 2 * block + 5}) {
                QTest::addRow("%s at %d", change, at) << QString::fromLatin1(change) << at;
            }
        }
        // With 2 * block + 40 messages, 2 * block + 39 is the last index.
        QTest::addRow("remove the last") << "remove" << 2 * block + 39;
        // The position is not used by removeIf; the 0 only fills the column.
        QTest::addRow("drop every tenth") << "removeIf" << 0;
    }
    void changesMatchTheFlatListAndNeverReachACopy()
    {
        QFETCH(QString, change);
        QFETCH(int, at);
        QList<MurvexMessage> flat = numbered(int(ChatMessageList::kBlockSize) * 2 + 40);
        ChatMessageList list(flat);
        const ChatMessageList copy = list;
        // Taken as plain strings before the change, so the later check of the copy does not depend
        // on ChatMessageList itself.
        const QStringList before = ids(copy);
        const MurvexMessage extra = message(QStringLiteral("x"), 5);

        if (change == "append") {
            list.append(extra);
            flat.append(extra);
        } else if (change == "replace") {
            list.replace(at, extra);
            flat.replace(at, extra);
        } else if (change == "duplicate") {
            // Another message's id: two of it, and the replaced id gone.
            const MurvexMessage twin = message(QStringLiteral("m00003"), 5);
            // At position 0, m00000 disappears and m00003 stands at 0 and 3, so lastIndexOfId must
            // give 3 and countOfId 2.
            list.replace(at, twin);
            flat.replace(at, twin);
        } else if (change == "insert") {
            list.insert(at, extra);
            flat.insert(at, extra);
        } else if (change == "remove") {
            list.removeAt(at);
            flat.removeAt(at);
        } else {
            const auto tenth = [](const MurvexMessage &m) { return m.id.endsWith(QLatin1Char('0')); };
            // The comparison also performs the removal on both lists, and checks that they report
            // the same number removed.
            QCOMPARE(list.removeIf(tenth), flat.removeIf(tenth));
        }

        QCOMPARE(ids(list), ids(flat));
        QCOMPARE(list.size(), flat.size());
        QCOMPARE(ids(copy), before);
        // Finding by id follows every change, in the list and never in the copy.
        const QStringList after = ids(flat);
        // The ids from before the change include removed and replaced ones, which must now give -1
        // and a count of 0. "x" is added because it may be in the list but must be missing from
        // the copy.
        for (const QString &id : before + QStringList{QStringLiteral("x")}) {
            QCOMPARE(list.lastIndexOfId(id), after.lastIndexOf(id));
            QCOMPARE(list.countOfId(id), after.count(id));
            QCOMPARE(copy.lastIndexOfId(id), before.lastIndexOf(id));
        }

        // And the other way round: changing the copy leaves the changed list alone.
        ChatMessageList second = list;
        second.append(message(QStringLiteral("y"), 1));
        second.replace(0, message(QStringLiteral("z"), 1));
        QCOMPARE(ids(list), ids(flat));
    }

    // place() is present() over the list with one message put in, for each case a live message
    // meets.
    void placingOneMessageGivesWhatTheFullRuleGives_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("twice");
        QTest::newRow("new, newest") << "new" << 100000 << "" << false << false;
        // 2565 s falls between m00256 at 2560 s and m00257 at 2570 s.
        QTest::newRow("new, in the middle") << "new" << 2565 << "" << false << false;
        QTest::newRow("new, oldest") << "new" << -5 << "" << false << false;
        QTest::newRow("new, same time as one, id after") << "m00100z" << 1000 << "" << false << false;
        QTest::newRow("known, same place") << "m00100" << 1000 << "" << false << false;
        // 4000 s is also the time of m00400, so the move ends in a tie on time.
        QTest::newRow("known, moved later") << "m00100" << 4000 << "" << false << false;
        // The message leaves 3000 s for 15 s, between m00001 at 10 s and m00002 at 20 s.
        QTest::newRow("known, moved earlier") << "m00300" << 15 << "" << false << false;
        QTest::newRow("new, the Tutor thinking") << "new" << 100000 << "assistant.thinking" << true << false;
        QTest::newRow("known, now thinking") << "m00200" << 2000 << "assistant.thinking" << false << false;
        QTest::newRow("new draft, a student") << "new" << 100000 << "pending_approval" << false << false;
        // Differs from the row above only in the staff flag, so the pair covers both views of the
        // same draft.
        QTest::newRow("new draft, staff") << "new" << 100000 << "pending_approval" << true << false;
        QTest::newRow("known, now a draft, a student") << "m00007" << 70 << "pending_approval" << false << false;
        QTest::newRow("known twice, moved later") << "m00100" << 4000 << "" << false << true;
    }
    void placingOneMessageGivesWhatTheFullRuleGives()
    {
        QFETCH(QString, id);
        QFETCH(int, second);
        QFETCH(QString, status);
        QFETCH(bool, staff);
        QFETCH(bool, twice);
        QList<MurvexMessage> all = numbered(600);
        if (twice) {
            // Gives m00100 a second entry one second after the first, at 1001 s.
            all.append(message(QStringLiteral("m00100"), 1001));
        }
        const QList<MurvexMessage> known = CourseChatController::present(all, staff);
        // An empty status in a row stands for no status at all and is turned into nullopt here.
        const MurvexMessage incoming =
            message(id, second, status.isEmpty() ? std::nullopt : std::optional<QString>(status));

        QList<MurvexMessage> expected = known;
        bool replaced = false;
        // The loop goes on after a match so that every entry with this id is replaced; the message
        // is appended only when none matched.
        for (MurvexMessage &m : expected) {
            if (m.id == incoming.id) {
                m = incoming;
                replaced = true;
            }
        }
        if (!replaced) {
            expected.append(incoming);
        }
        expected = CourseChatController::present(expected, staff);

        ChatMessageList list(known);
        CourseChatController::place(list, incoming, staff);
        QCOMPARE(ids(list), ids(expected));
    }
};

QTEST_GUILESS_MAIN(ChatMessageListTest)
#include "tst_chat_message_list.moc"
