// The chat page's rules without a page: scrolling with offset 0 at the newest end and the
// new-messages count, the composer's checks before a send and the typing signal's pace, and the
// speech bubble's outline.

#include "features/murvex/application/chat_scroll_model.h"
#include "features/murvex/domain/chat_composer_rules.h"
#include "features/murvex/domain/chat_message_actions.h"
#include "features/murvex/presentation/chat/speech_bubble.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace vardek::murvex;

namespace {

// The messages carry nothing but an id, so the results in these tests rest on the ids and their
// order alone. The order is oldest first: a page of older messages is put in front of "a".
ChatMessageList listOf(const QStringList &ids)
{
    QList<MurvexMessage> messages;
    for (const QString &id : ids) {
        MurvexMessage m;
        m.id = id;
        messages.append(m);
    }
    return ChatMessageList(messages);
}

} // namespace

// Qt Test runs the private slots one after another; a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. The scroll tests build their own
// ChatScrollModel, so no count or position carries over from one to the next.
class TestChatPageRules : public QObject {
    Q_OBJECT

private slots:
    void newMessagesAreCountedOnlyAway()
    {
        ChatScrollModel model;
        const ChatMessageList first = listOf({"a", "b"});
        // A null previous list marks the opening of the chat. The view goes to the newest end
        // without animation, since there is no earlier position to glide from.
        const auto opened = model.onMessages(nullptr, first);
        QVERIFY(opened.firstList && opened.stick && !opened.animate);

        // Offset 500 lies well away from the newest end, so the near state flips and the model
        // reports a change. Without this step the messages below would count as seen.
        QVERIFY(model.onScroll(500, 2000).changed);
        QVERIFY(!model.nearBottom());
        const ChatMessageList three = listOf({"a", "b", "c", "d", "e"});
        // The model compares the two lists: "b" was the newest, so "c", "d" and "e" give 3.
        model.onMessages(&first, three);
        QCOMPARE(model.newMessageCount(), 3);
        QCOMPARE(ChatScrollModel::newMessagesLabel(model.newMessageCount()), QStringLiteral("3 new messages"));
        const ChatMessageList four = listOf({"a", "b", "c", "d", "e", "f"});
        model.onMessages(&three, four);
        // One more message raises the count from 3 to 4. It adds up over successive lists and is
        // not replaced by the size of the latest difference, which would be 1.
        QCOMPARE(model.newMessageCount(), 4);
        // Older pages arriving above are not new.
        model.onMessages(&four, listOf({"z", "a", "b", "c", "d", "e", "f"}));
        // "z" makes the list longer, but the newest id is still "f", so a count taken from the
        // growth in length alone would wrongly give 5.
        QCOMPARE(model.newMessageCount(), 4);

        // An offset of 120 still counts as near the newest end, and coming back within that range
        // clears the count.
        QVERIFY(model.onScroll(120, 2000).changed);
        QVERIFY(model.nearBottom());
        QCOMPARE(model.newMessageCount(), 0);
        QCOMPARE(ChatScrollModel::newMessagesLabel(1), QStringLiteral("1 new message"));
    }

    void nearTheNewestEndTheListSticks()
    {
        ChatScrollModel model;
        const ChatMessageList first = listOf({"a"});
        model.onMessages(nullptr, first);
        // No scroll has been reported, so the model still takes the reader to be at the newest
        // end. Unlike the opening list, this one has a predecessor, so the move is animated.
        const auto next = model.onMessages(&first, listOf({"a", "b"}));
        QVERIFY(next.stick && next.animate);
        QCOMPARE(model.newMessageCount(), 0);
        // One past the 120 accepted as near in the test above. jumpToLatest has to restore the
        // near state by itself, as no further onScroll call follows it.
        model.onScroll(121, 1000);
        model.jumpToLatest();
        QVERIFY(model.nearBottom());
    }

    void loadingEarlier_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("maxExtent");
        QTest::addColumn<bool>("load");
        // What counts is the distance left to the oldest end, maxExtent minus offset, and 80 is
        // included: 80 - 0 and 1000 - 920 load, while 81 - 0 and 1000 - 919 do not.
        QTest::newRow("short list") << 0.0 << 80.0 << true;
        QTest::newRow("fills") << 0.0 << 81.0 << false;
        QTest::newRow("80 from the oldest end") << 920.0 << 1000.0 << true;
        QTest::newRow("81 from the oldest end") << 919.0 << 1000.0 << false;
    }
    void loadingEarlier()
    {
        QFETCH(double, offset);
        QFETCH(double, maxExtent);
        QFETCH(bool, load);
        ChatScrollModel model;
        QCOMPARE(model.onScroll(offset, maxExtent).loadEarlier, load);
    }

    void jumpOffsets()
    {
        // Index 0 is the oldest entry and so has the largest offset. Both results fit the middle
        // of an entry's share of the extent: 1000 × (1 - 0.5 / 10) = 950 and 1000 × (1 - 9.5 / 10)
        // = 50. With no entries there is nothing to divide by, and the answer is 0.
        QCOMPARE(ChatScrollModel::jumpOffset(0, 10, 1000), 950.0);
        QCOMPARE(ChatScrollModel::jumpOffset(9, 10, 1000), 50.0);
        QCOMPARE(ChatScrollModel::jumpOffset(3, 0, 1000), 0.0);
    }

    void sendChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unfinished");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("outcome");
        using O = ComposerSendCheck::Outcome;
        QTest::newRow("text") << QStringLiteral(" hi ") << false << QStringList{} << int(O::send);
        QTest::newRow("blank") << QStringLiteral("   ") << false << QStringList{} << int(O::nothing);
        // An attached file makes a message worth sending even when the text is empty.
        QTest::newRow("blank with a file") << QString() << false << QStringList{QStringLiteral("k1")} << int(O::send);
        // The limit of 4000 is inclusive and is measured in UTF-16 code units, as QString counts
        // them. The row with 2000 emoji therefore comes to 2 × 2000 + 1 = 4001 and is refused.
        QTest::newRow("4000") << QString(4000, QLatin1Char('a')) << false << QStringList{} << int(O::send);
        QTest::newRow("4001") << QString(4001, QLatin1Char('a')) << false << QStringList{} << int(O::tooLong);
        // Outside the basic plane a character counts twice.
        QTest::newRow("2000 emoji + 1") << QString(2000, QChar(0x263A)).replace(QChar(0x263A), QStringLiteral("😀")) + "a"
                                        << false << QStringList{} << int(O::tooLong);
        QTest::newRow("upload running") << QStringLiteral("hi") << true << QStringList{} << int(O::waitForUploads);
        // No upload is flagged as unfinished here, yet a key such as local-file-1 still holds the
        // message back, so the keys are checked separately from the flag.
        QTest::newRow("local key") << QStringLiteral("hi") << false << QStringList{QStringLiteral("local-file-1")}
                                   << int(O::stillUploading);
    }
    void sendChecks()
    {
        QFETCH(QString, text);
        QFETCH(bool, unfinished);
        QFETCH(QStringList, keys);
        QFETCH(int, outcome);
        const ComposerSendCheck check = checkComposerSend(text, {}, unfinished, keys);
        QCOMPARE(int(check.outcome), outcome);
        // The encoded text is compared just for messages that may go out. With no mentions passed
        // in, encoding leaves the trimmed text as it is, so " hi " becomes "hi".
        if (check.outcome == ComposerSendCheck::Outcome::send) {
            QCOMPARE(check.encoded, text.trimmed());
        }
    }

    void mentionTokensCountTowardsTheLimit()
    {
        const QString name = QStringLiteral("Bo_Lind");
        const QString text = QStringLiteral("@") + name + QLatin1Char(' ') + QString(3990, QLatin1Char('a'));
        // The typed text is 8 + 1 + 3990 = 3999 units long and would pass by itself. This check
        // makes sure that the refusal below comes from the longer encoded mention: in the form
        // @[name](vardek:id) it would take 38 units instead of 8, giving 4029.
        QVERIFY(text.size() <= 4000);
        const auto check = checkComposerSend(text, {ChatMentionMark{name, QStringLiteral("user-with-a-long-id")}}, false, {});
        QCOMPARE(check.outcome, ComposerSendCheck::Outcome::tooLong);
        QCOMPARE(check.notice(), QStringLiteral("That message is too long."));
    }

    void typingSignalPace()
    {
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        // Without an earlier signal the first one is due at once, but blank text gives none. After
        // a signal the next is due from exactly 3000 ms on; 2900 ms is too soon.
        QVERIFY(typingSignalDue(QStringLiteral("a"), std::nullopt, t0));
        QVERIFY(!typingSignalDue(QStringLiteral("   "), std::nullopt, t0));
        QVERIFY(!typingSignalDue(QStringLiteral("ab"), t0, t0.addMSecs(2900)));
        QVERIFY(typingSignalDue(QStringLiteral("ab"), t0, t0.addMSecs(3000)));
    }

    void deleteForEveryone_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("ageMinutes");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own, 11 h 59") << false << QStringLiteral("me") << 719 << true;
        // The limit for one's own message is inclusive: 720 minutes is exactly 12 hours and still
        // allowed.
        QTest::newRow("own, 12 h") << false << QStringLiteral("me") << 720 << true;
        QTest::newRow("own, 13 h") << false << QStringLiteral("me") << 780 << false;
        QTest::newRow("other's") << false << QStringLiteral("u2") << 1 << false;
        QTest::newRow("staff, any age") << true << QStringLiteral("u2") << 100000 << true;
    }
    void deleteForEveryone()
    {
        QFETCH(bool, staff);
        QFETCH(QString, sender);
        QFETCH(int, ageMinutes);
        QFETCH(bool, allowed);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        MurvexMessage m;
        m.id = QStringLiteral("m1");
        m.senderUserId = sender;
        // The age is counted back from the same `now` that is passed to the check. A second
        // reading of the clock could push the 720-minute row just past 12 hours.
        m.createdAt = now.addSecs(-60LL * ageMinutes);
        QCOMPARE(chatDeleteForEveryoneAllowed(staff, &m, QStringLiteral("me"), now), allowed);
        // A missing message is refused whatever the role, so the staff row checks that even staff
        // rights do not get past a null pointer.
        QVERIFY(!chatDeleteForEveryoneAllowed(staff, nullptr, QStringLiteral("me"), now));
    }

    void bubbleOutline_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("tail");
        QTest::addColumn<double>("tailHeight");
        // A tail needs a bubble of at least 36 by 22; 35.9 wide or 21.9 high falls just short. The
        // smallest one has a tail height of 7.04, which is 0.32 of 22, while the same share of 60
        // would be 19.2, well above the 9.0 expected for the tall one.
        QTest::newRow("narrow") << QSizeF(35.9, 40) << false << 0.0;
        QTest::newRow("low") << QSizeF(100, 21.9) << false << 0.0;
        QTest::newRow("36 x 22") << QSizeF(36, 22) << true << 7.04;
        QTest::newRow("tall") << QSizeF(100, 60) << true << 9.0;
    }
    void bubbleOutline()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, tail);
        QFETCH(double, tailHeight);
        const QPainterPath out = speechBubblePath(size, true);
        const QRectF bounds = out.boundingRect();
        // A tail shows itself by reaching more than 1 past the bubble's width; the margin keeps
        // rounding at the edge from passing for one.
        QCOMPARE(bounds.right() > size.width() + 1, tail);
        if (tail) {
            // The right edge runs straight down to h - t, where the tail begins.
            QVERIFY(out.contains(QPointF(size.width() - 0.5, size.height() - tailHeight - 0.5)));
            QVERIFY(bounds.right() <= size.width() + 6.35);
        }
        const QPainterPath in = speechBubblePath(size, false);
        if (!tail) {
            // A plain rounded rectangle, the same for both sides.
            QCOMPARE(in, out);
            return;
        }
        // An incoming bubble is the exact mirror image.
        const QPainterPath mirrored = QTransform(-1, 0, 0, 1, size.width(), 0).map(out);
        QCOMPARE(in.boundingRect(), mirrored.boundingRect());
        // Equal bounds could hide a different curve inside them, so the points are compared one by
        // one. This also requires both paths to be built in the same order.
        for (int i = 0; i < in.elementCount(); ++i) {
            QCOMPARE(QPointF(in.elementAt(i)), QPointF(mirrored.elementAt(i)));
        }
    }

    void bubblePainting()
    {
        QImage image(120, 80, QImage::Format_ARGB32);
        image.fill(Qt::white);
        SpeechBubblePainter transparent;
        transparent.fill = QColor(0, 0, 0, 0);
        transparent.shadowColor = QColor(Qt::black);
        transparent.outgoing = true;
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&image);
            transparent.paint(p, QSizeF(100, 60));
        }
        // A transparent fill draws no shadow.
        QCOMPARE(image.pixelColor(50, 60), QColor(Qt::white));
        SpeechBubblePainter changed = transparent;
        QVERIFY(!changed.shouldRepaint(transparent));
        changed.borderWidth = 1;
        QVERIFY(changed.shouldRepaint(transparent));
    }
};

QTEST_MAIN(TestChatPageRules)
#include "tst_chat_page_rules.moc"
