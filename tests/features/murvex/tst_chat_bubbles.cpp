// The bubbles the transcript paints: the reaction chips answer clicks and show who reacted, a
// click on a row while selecting toggles the message, the hover chevron and a right click open the
// message menu (quick reactions over the actions, closed by a press outside or Escape), a click
// on a quote asks for the quoted message, the Tutor's Markdown links reach the page's
// opener with their target, attachments take the box the media hook gives them, and painting a
// message with emoji draws the emoji from the rendered-glyph cache.

#include "features/murvex/domain/course_chat_timeline.h"
#include "features/murvex/presentation/chat/chat_text_picture.h"
#include "features/murvex/presentation/chat/chat_message_menu.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace vardek::murvex;

namespace {

// Gives a message from another user with a fixed name and time, so that a test spells out just the
// fields it is about. Quotes, attachments or another role are set on the returned value before it
// goes into the Fixture.
MurvexMessage message(const QString &id, const QString &content, const QString &sender = QStringLiteral("u2"))
{
    MurvexMessage m;
    m.id = id;
    m.content = content;
    m.senderUserId = sender;
    m.senderName = QStringLiteral("Bo Lind");
    m.role = QStringLiteral("user");
    m.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9, 5));
    return m;
}

struct Fixture {
    explicit Fixture(QList<MurvexMessage> messages)
    {
        view.paintContext().viewerId = QStringLiteral("me");
        view.resize(700, 600);
        view.show();
        // The "now" is fixed at the day after the messages' createdAt of 2 March, so the entries
        // come out the same whenever the test runs.
        view.setEntries(buildChatEntries(messages, QDateTime(QDate(2026, 3, 3), QTime(12, 0))));
        view.setOffset(0);
    }
    // Finds the row through the model and asks the view for its rectangle, in viewport
    // coordinates, where the clicks are sent too. Call this and entryOf again after setEntries:
    // the height and the entry may have changed.
    QRect rowOf(const QString &id) const
    {
        return view.visualRect(view.transcriptModel()->index(view.transcriptModel()->rowOfMessage(id), 0));
    }
    const ChatEntry &entryOf(const QString &id) const
    {
        return view.transcriptModel()->entryAt(view.transcriptModel()->rowOfMessage(id));
    }
    // Renders the viewport into an image at once, without waiting for a paint event. The tests
    // here call it for what painting leaves behind, such as cached glyphs, and ignore the image.
    QImage paint()
    {
        QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        view.viewport()->render(&painter);
        return frame;
    }
    ChatTranscriptList view;
};

class BigPhotos : public ChatAttachmentPainter {
public:
    // Asks for 300 x 200 and gives way in width only: with 250 px available the box is 250 x 200.
    QSizeF attachmentSize(const MurvexAttachment &, double maxWidth) const override { return QSizeF(std::min(maxWidth, 300.0), 200); }
};

} // namespace

class TestChatBubbles : public QObject {
    Q_OBJECT

private slots:
    void chevronAndRightClickAskForTheMenu()
    {
        Fixture f({message(QStringLiteral("m1"), QStringLiteral("Hello there, a longer line of text"))});
        QSignalSpy menus(&f.view, &ChatTranscriptList::messageContextMenu);
        const ChatEntry &entry = f.entryOf(QStringLiteral("m1"));
        const QRect row = f.rowOf(QStringLiteral("m1"));
        const QRectF chevron = f.view.entryDelegate()->chevronRect(entry, row);
        const QRectF bubble = f.view.entryDelegate()->bubbleRect(entry, row);
        QVERIFY(!chevron.isNull());
        QCOMPARE(chevron.topRight(), bubble.topRight());
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, chevron.center().toPoint());
        QCOMPARE(menus.count(), 1);
        QCOMPARE(menus.at(0).at(0).toString(), QStringLiteral("m1"));
        QCOMPARE(menus.at(0).at(2).toInt(), -1);
        // A click on the text itself opens nothing.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, bubble.center().toPoint() - QPoint(40, 0));
        QCOMPARE(menus.count(), 1);
        // While selecting there is no chevron and a right click opens nothing.
        f.view.paintContext().selecting = true;
        f.view.setEntries(f.view.transcriptModel()->entries());
        QVERIFY(f.view.entryDelegate()->chevronRect(f.entryOf(QStringLiteral("m1")), f.rowOf(QStringLiteral("m1"))).isNull());
        // QTest's mouse functions send no context menu event, so it is built by hand. sendEvent
        // returns after the handlers ran, so the count can be compared right away.
        QContextMenuEvent right(QContextMenuEvent::Mouse, bubble.center().toPoint(), bubble.center().toPoint());
        QCoreApplication::sendEvent(f.view.viewport(), &right);
        QCOMPARE(menus.count(), 1);
    }

    void quoteClickAsksForTheQuotedMessage()
    {
        MurvexMessage answer = message(QStringLiteral("m2"), QStringLiteral("Yes, notes are allowed."));
        MurvexReply reply;
        // This id alone ties the reply to the quoted message. The signal must carry it, not the id
        // m2 of the bubble that was clicked.
        reply.id = QStringLiteral("m1");
        reply.senderName = QStringLiteral("Ada");
        reply.snippet = QStringLiteral("Is the quiz open-book?");
        answer.replyTo = reply;
        Fixture f({message(QStringLiteral("m1"), QStringLiteral("Is the quiz open-book?"), QStringLiteral("u3")), answer});
        QSignalSpy quotes(&f.view, &ChatTranscriptList::quoteActivated);
        const QRectF quote = f.view.entryDelegate()->quoteRect(f.entryOf(QStringLiteral("m2")), f.rowOf(QStringLiteral("m2")));
        QVERIFY(!quote.isNull());
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, quote.center().toPoint());
        QCOMPARE(quotes.count(), 1);
        QCOMPARE(quotes.at(0).at(0).toString(), QStringLiteral("m1"));
    }

    void messageMenuAnswersWithTheChoice_data()
    {
        QTest::addColumn<bool>("reactions");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a quick reaction") << true << "reaction 0" << QStringLiteral("react:👍");
        QTest::newRow("an action") << true << "action 0" << QStringLiteral("reply");
        QTest::newRow("the last action") << false << "action last" << QStringLiteral("delete");
        QTest::newRow("a press outside") << true << "outside" << QString();
        QTest::newRow("Escape") << false << "escape" << QString();
        // Nothing is highlighted at first: the first Down lands on "reply", the second on
        // "select", and Enter picks it.
        QTest::newRow("keys then Enter") << false << "keys" << QStringLiteral("select");
    }

    void messageMenuAnswersWithTheChoice()
    {
        QFETCH(bool, reactions);
        QFETCH(QString, gesture);
        QFETCH(QString, expected);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ChatBubbleActions actions;
        actions.reply = true;
        actions.remove = true;
        actions.react = reactions;
        const QList<ChatMenuEntry> entries = chatBubbleMenu(message(QStringLiteral("m1"), QStringLiteral("Hi")), actions, false);
        // The outer optional says whether the callback ran, the inner one whether something was
        // chosen. Escape leaves the outer one set and the inner one empty, which a single optional
        // could not tell from no answer at all.
        std::optional<std::optional<QString>> answer;
        // The bubble spans y 100 to 160, so a menu top of 166 leaves the 6 px gap. The false lines
        // the menu up with the bubble's left edge; the test below passes true and expects the
        // right edges to meet.
        ChatMessageMenu *menu = ChatMessageMenu::open(&window, QRectF(100, 100, 240, 60), false, entries,
                                                      [&answer](const std::optional<QString> &value) { answer = value; });
        QVERIFY(menu);
        QCOMPARE(menu->pillRect().isNull(), !reactions);
        // The quick reactions take one element of entries but are not an action, so with them the
        // menu lists one action fewer than entries holds.
        QCOMPARE(menu->actions().size(), reactions ? entries.size() - 1 : entries.size());
        // Below the bubble, 6 px under it, at its left.
        QCOMPARE(menu->menuRect().top(), 166.0);
        QCOMPARE(menu->menuRect().left(), 100.0);
        if (gesture == QLatin1String("reaction 0")) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->reactionRects().at(0).center().toPoint());
        } else if (gesture == QLatin1String("action 0")) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionRects().at(0).center().toPoint());
        } else if (gesture == QLatin1String("action last")) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionRects().last().center().toPoint());
        } else if (gesture == QLatin1String("outside")) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(700, 500));
        } else if (gesture == QLatin1String("escape")) {
            QTest::keyClick(menu, Qt::Key_Escape);
        } else {
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
        // No waiting here: the callback has to run while the click or key is being handled.
        QVERIFY(answer.has_value());
        QCOMPARE(answer->value_or(QString()), expected);
        // value_or turns "no choice" into an empty string, so the line above cannot tell the two
        // apart; this one can.
        QCOMPARE(answer->has_value(), !expected.isEmpty());
        QTRY_VERIFY(!window.findChild<ChatMessageMenu *>());
    }

    void messageMenuNearTheBottomOpensAboveAnOwnBubble()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        ChatBubbleActions actions;
        actions.reply = true;
        const QList<ChatMenuEntry> entries = chatBubbleMenu(message(QStringLiteral("m1"), QStringLiteral("Hi")), actions, false);
        // Below the bubble the menu would reach 570 + 6 + 126 = 702 px in a window 600 px high, so
        // it goes above: its bottom edge is at 520 - 6 = 514 and its right one at 500 + 240 = 740.
        ChatMessageMenu *menu = ChatMessageMenu::open(&window, QRectF(500, 520, 240, 50), true, entries, {});
        QVERIFY(menu);
        // Reply, Select, Copy: 126 px, 6 px above the bubble; the right edges line up.
        QCOMPARE(menu->menuRect().bottom(), 514.0);
        QCOMPARE(menu->menuRect().right(), 740.0);
        menu->choose(std::nullopt);
    }

    void reactionChipsAnswerClicks()
    {
        Fixture f({message(QStringLiteral("m1"), QStringLiteral("Hello"))});
        // Reactions are kept in the paint context under the message id, not in the message, so
        // they are added after the Fixture is built.
        f.view.paintContext().reactions.insert(
            QStringLiteral("m1"), {ChatReactionBadge{QStringLiteral("👍"), 2, true, {QStringLiteral("Ada"), QStringLiteral("Bo")}}});
        f.view.setEntries(f.view.transcriptModel()->entries());
        f.paint();
        const ChatEntry &entry = f.entryOf(QStringLiteral("m1"));
        const QRect row = f.rowOf(QStringLiteral("m1"));
        const QRectF bubble = f.view.entryDelegate()->bubbleRect(entry, row);
        // The chip sits under the bubble, at its side.
        const QPointF chip(bubble.left() + 12, bubble.bottom() + 14);
        // The point is 12 px in from the bubble's left edge and 14 px below it, inside the first
        // chip. The bubble's centre must give no reaction, or a click on the text would count as
        // one.
        QCOMPARE(f.view.entryDelegate()->reactionAt(entry, row, chip), std::optional<QString>(QStringLiteral("👍")));
        QCOMPARE(f.view.entryDelegate()->reactionAt(entry, row, bubble.center()), std::nullopt);
        QSignalSpy reacted(&f.view, &ChatTranscriptList::reactionClicked);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, chip.toPoint());
        QCOMPARE(reacted.size(), 1);
        QCOMPARE(reacted.at(0).at(1).toString(), QStringLiteral("👍"));
    }

    void selectingTogglesOnAnyClick()
    {
        Fixture f({message(QStringLiteral("m1"), QStringLiteral("see https://example.org"))});
        f.view.paintContext().selecting = true;
        f.view.setEntries(f.view.transcriptModel()->entries());
        QSignalSpy toggled(&f.view, &ChatTranscriptList::selectionToggled);
        QSignalSpy links(&f.view, &ChatTranscriptList::linkActivated);
        const QRect row = f.rowOf(QStringLiteral("m1"));
        // Clicks 4 px inside the row's right end rather than on the text, since the whole row is
        // the target. The link signal must stay silent although the message contains an address.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 4, row.center().y()));
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(links.size(), 0);
    }

    void tutorMarkdownLinksReachTheOpener()
    {
        MurvexMessage tutor = message(QStringLiteral("t1"), QStringLiteral("[notes](ftp://example.org/a) and **more**"),
                                      QStringLiteral("tutor"));
        tutor.role = QStringLiteral("assistant");
        Fixture f({tutor});
        f.paint();
        const ChatEntry &entry = f.entryOf(QStringLiteral("t1"));
        const QRect row = f.rowOf(QStringLiteral("t1"));
        const QRectF bubble = f.view.entryDelegate()->bubbleRect(entry, row);
        // The name line comes first, then the text.
        std::optional<QString> found;
        // The height of the name line depends on the font, so the loop goes down the bubble in 2
        // px steps, 14 px in from the left, and stops at the first hit.
        for (double y = bubble.top(); y < bubble.bottom() && !found; y += 2) {
            found = f.view.entryDelegate()->linkAt(entry, row, QPointF(bubble.left() + 14, y));
        }
        QCOMPARE(found, std::optional<QString>(QStringLiteral("ftp://example.org/a")));
    }

    void attachmentsTakeTheHooksBox()
    {
        MurvexMessage m = message(QStringLiteral("p1"), QString());
        m.attachments.append(MurvexAttachment{QStringLiteral("k"), QStringLiteral("image/png"), QStringLiteral("image"),
                                              QStringLiteral("p.png"), std::nullopt, std::nullopt, std::nullopt});
        Fixture f({m});
        const QRectF before = f.view.entryDelegate()->attachmentRect(f.entryOf(QStringLiteral("p1")), f.rowOf(QStringLiteral("p1")), 0);
        QVERIFY(!before.isEmpty());
        // The new painter arrives after the rows have been measured once, so the entries are set
        // again to have them measured with the new box.
        f.view.entryDelegate()->setAttachmentPainter(std::make_shared<BigPhotos>());
        f.view.setEntries(f.view.transcriptModel()->entries());
        const QRectF after = f.view.entryDelegate()->attachmentRect(f.entryOf(QStringLiteral("p1")), f.rowOf(QStringLiteral("p1")), 0);
        QCOMPARE(after.size(), QSizeF(300, 200));
        QVERIFY(f.rowOf(QStringLiteral("p1")).height() > 200);
    }

    void emojiComeFromTheGlyphCache()
    {
        Fixture f({message(QStringLiteral("e1"), QStringLiteral("Thanks 🎉🎉")), message(QStringLiteral("e2"), QStringLiteral("🎉 again"))});
        f.paint();
        const int cached = chatEmojiGlyphCacheSize();
        // Asks for at least one, not an exact number, since glyphs painted by other tests may be
        // counted as well.
        QVERIFY(cached >= 1);
        // A second message with the same emoji renders no new glyph.
        f.view.entryDelegate()->clearCache();
        // The delegate's own cache is empty at this point, so the second paint asks for the glyphs
        // again, and the unchanged count shows that they were found.
        f.view.setEntries(f.view.transcriptModel()->entries());
        f.paint();
        QCOMPARE(chatEmojiGlyphCacheSize(), cached);
    }
};

QTEST_MAIN(TestChatBubbles)
#include "tst_chat_bubbles.moc"
