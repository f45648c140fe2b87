// The emoji picker's rules: the panel's delete key on grapheme clusters, inserting with the recent
// list, and per platform the inline slot's extent, the keyboard memory, the hand-off to the keyboard
// and the layout reported to the chat page.

#include "features/murvex/domain/chat_emoji_rules.h"

#include <QTest>

using namespace vardek::murvex;

// Runs the text functions on rows of input and walks ChatComposerLayout objects through sequences
// of calls. The text functions keep nothing: a value goes in and a new one comes out, with
// positions in UTF-16 units and -1 for no selection. The layout does keep state between calls,
// such as the open flag, the keyboard height, the hand-off and the recording, so the order of
// calls in a slot matters. The window metrics are passed in with each call that needs them. The
// metatype declarations let the enum and the struct travel through the data tables.
Q_DECLARE_METATYPE(ChatPlatform)
Q_DECLARE_METATYPE(ChatWindowMetrics)

namespace {

// Each of the two code points is a surrogate pair, so this single visible emoji is 4 UTF-16 units
// long.
const QString thumbsUpToned = QStringLiteral("\U0001F44D\U0001F3FD");
// Four surrogate pairs and three joiners: 11 units that must go in one press.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
// Two regional indicators form one flag; deleting half of it would leave a stray letter symbol.
const QString flag = QStringLiteral("\U0001F1F8\U0001F1EA");
// A plain digit, a variation selector and the enclosing keycap: 3 units in one cluster, with no
// surrogates.
const QString keycap = QStringLiteral("1\uFE0F\u20E3");

// The width is half the height, so the shape alone makes it portrait. The last field is the
// platform's own word for landscape, left false here.
ChatWindowMetrics portrait(double height, double keyboard = 0)
{
    return ChatWindowMetrics{height * 0.5, height, keyboard, false};
}

// Twice as wide as high with the platform's flag still false, so landscape has to follow from the
// shape.
ChatWindowMetrics landscapeWindow(double height, double keyboard = 0)
{
    return ChatWindowMetrics{height * 2, height, keyboard, false};
}

} // namespace

class TestChatEmojiRules : public QObject {
    Q_OBJECT
private slots:
    void deleteBeforeCursor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("cursor");
        // The cursor is at 1 + 4 = 5 units, and one press takes it back to 1, past both the thumb
        // and its tone.
        QTest::newRow("toned thumbs-up after a letter") << QStringLiteral("a") + thumbsUpToned << 5 << 5 << QStringLiteral("a") << 1;
        QTest::newRow("joined family") << QStringLiteral("hi") + family << int(2 + family.size()) << int(2 + family.size())
                                       << QStringLiteral("hi") << 2;
        // Both positions at -1 count as a cursor at the end of the text.
        QTest::newRow("flag") << QStringLiteral("x") + flag << -1 << -1 << QStringLiteral("x") << 1;
        QTest::newRow("keycap") << keycap << -1 << -1 << QString() << 0;
        QTest::newRow("no selection removes the last cluster") << QStringLiteral("abc") << -1 << -1 << QStringLiteral("ab") << 2;
        // A selection is removed by itself; the "a" before it stays.
        QTest::newRow("selection 1 to 3") << QStringLiteral("abc") << 1 << 3 << QStringLiteral("a") << 1;
        // The ends may come in either order, so they are sorted before the cut.
        QTest::newRow("reversed selection") << QStringLiteral("abc") << 3 << 1 << QStringLiteral("a") << 1;
        QTest::newRow("cursor at the start") << QStringLiteral("abc") << 0 << 0 << QStringLiteral("abc") << 0;
        QTest::newRow("cursor in the middle") << QStringLiteral("abc") << 2 << 2 << QStringLiteral("ac") << 1;
        // Positions beyond the text are clamped to its length, here 99 to 3.
        QTest::newRow("position past the end") << QStringLiteral("abc") << 99 << 99 << QStringLiteral("ab") << 2;
        // Half a surrogate pair is still removed as one unit, without taking the letter before it.
        QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD83D) << -1 << -1 << QStringLiteral("a") << 1;
        // Joiners attach to the character before them, so the letter and its 1000 joiners are one
        // cluster and one press empties the text.
        QTest::newRow("many joiners") << QStringLiteral("a") + QString(1000, QChar(0x200D)) << -1 << -1 << QString() << 0;
    }
    void deleteBeforeCursor()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        QFETCH(int, cursor);
        const ChatTextValue out = chatDeleteBeforeCursor(ChatTextValue{text, start, end});
        QCOMPARE(out.text, expected);
        // Both ends are compared with the same number: after the key there is a plain cursor,
        // never a selection.
        QCOMPARE(out.selectionStart, cursor);
        QCOMPARE(out.selectionEnd, cursor);
    }

    // With nothing to delete the value comes back as it was, so the -1 positions are not turned
    // into 0. Emptying a text by deleting, as in the keycap row, does give 0.
    void deleteOnEmptyTextKeepsTheValue()
    {
        const ChatTextValue empty{QString(), -1, -1};
        QCOMPARE(chatDeleteBeforeCursor(empty), empty);
    }

    void insertEmoji_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("cursor");
        // The thumb is two UTF-16 units, so the cursor lands at 2 + 2 = 4.
        QTest::newRow("no selection: at the end") << QStringLiteral("hi") << -1 << -1 << QStringLiteral("hi👍") << 4;
        QTest::newRow("cursor in the middle") << QStringLiteral("hi") << 1 << 1 << QStringLiteral("h👍i") << 3;
        // The units from 1 up to 4, "ell", are replaced, and the cursor ends behind the emoji at 1
        // + 2 = 3.
        QTest::newRow("selection replaced") << QStringLiteral("hello") << 1 << 4 << QStringLiteral("h👍o") << 3;
    }
    void insertEmoji()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        QFETCH(int, cursor);
        const ChatTextValue out = chatInsertEmoji(ChatTextValue{text, start, end}, QStringLiteral("👍"));
        QCOMPARE(out.text, expected);
        QCOMPARE(out.selectionStart, cursor);
        QCOMPARE(out.selectionEnd, cursor);
    }

    void recentEmoji()
    {
        QStringList recent = chatRecentEmojiAfterPick({}, QStringLiteral("😀"));
        recent = chatRecentEmojiAfterPick(recent, QStringLiteral("👍"));
        // Picking an emoji again moves it to the front instead of listing it twice.
        recent = chatRecentEmojiAfterPick(recent, QStringLiteral("😀"));
        QCOMPARE(recent, (QStringList{QStringLiteral("😀"), QStringLiteral("👍")}));
        // A list at its limit of 24, newest first: "0" is the latest pick and "23" the oldest.
        QStringList many;
        for (int i = 0; i < 24; ++i) {
            many.append(QString::number(i));
        }
        const QStringList after = chatRecentEmojiAfterPick(many, QStringLiteral("new"));
        QCOMPARE(after.size(), 24);
        QCOMPARE(after.first(), QStringLiteral("new"));
        QCOMPARE(after.last(), QStringLiteral("22")); // the oldest, "23", dropped
    }

    void inlinePanelPerPlatform_data()
    {
        QTest::addColumn<ChatPlatform>("platform");
        QTest::addColumn<bool>("inlinePanel");
        QTest::newRow("linux") << ChatPlatform::linuxDesktop << false;
        QTest::newRow("windows") << ChatPlatform::windows << false;
        QTest::newRow("macos") << ChatPlatform::macos << false;
        QTest::newRow("android") << ChatPlatform::android << true;
        QTest::newRow("ios") << ChatPlatform::ios << true;
    }
    void inlinePanelPerPlatform()
    {
        QFETCH(ChatPlatform, platform);
        QFETCH(bool, inlinePanel);
        QCOMPARE(chatEmojiUsesInlinePanel(platform), inlinePanel);
        // Opening the picker: desktop reports (true, 0); the inline panel holds its extent.
        ChatComposerLayout layout(platform);
        const ChatWindowMetrics window = portrait(800);
        // A report is an optional that is empty when nothing changed since the last one, so this
        // call also sets the baseline for those below.
        QVERIFY(layout.emitLayout(window)); // the first report always goes out
        QVERIFY(layout.setEmojiOpen(true));
        const auto opened = layout.emitLayout(window);
        QVERIFY(opened);
        QCOMPARE(opened->first, true);
        // 300 is the extent for a portrait window 800 high before any keyboard has been seen, the
        // first row of reservedExtent.
        QCOMPARE(opened->second, inlinePanel ? 300.0 : 0.0);
        QCOMPARE(layout.emojiSlotHeight(window), inlinePanel ? 300.0 : 0.0);
        QVERIFY(!layout.emitLayout(window)); // the same state again: nothing
        // The setter returns whether the flag changed, so opening twice gives false.
        QVERIFY(!layout.setEmojiOpen(true));
        QVERIFY(layout.setEmojiOpen(false));
        // The optional is dereferenced directly, which relies on the close just above having
        // changed the state.
        QCOMPARE(*layout.emitLayout(window), std::make_pair(false, 0.0));
    }

    void reservedExtent_data()
    {
        QTest::addColumn<ChatWindowMetrics>("window");
        QTest::addColumn<QList<double>>("keyboards");
        QTest::addColumn<double>("extent");
        QTest::newRow("portrait 800, no keyboard yet") << portrait(800) << QList<double>{} << 300.0;
        // A seen keyboard replaces the default of 300 when it lies within the limits. For this
        // window those are 220 and 360, so 250 is used as it is, 150 is raised and 400 is cut.
        QTest::newRow("portrait 800, keyboard 250") << portrait(800) << QList<double>{250} << 250.0;
        QTest::newRow("portrait 800, keyboard 150") << portrait(800) << QList<double>{150} << 220.0;
        QTest::newRow("portrait 800, keyboard 400: the cap") << portrait(800) << QList<double>{400} << 360.0;
        // The tallest keyboard seen is kept. If the later 180 replaced it, the extent would be
        // raised to 220 instead of staying at 250.
        QTest::newRow("portrait 800, smaller keyboard later") << portrait(800) << QList<double>{250, 180} << 250.0;
        QTest::newRow("landscape 400") << landscapeWindow(400) << QList<double>{} << 200.0;
        // The keyboard of 100 is lower than the 200 already reserved, so it changes nothing.
        QTest::newRow("landscape 400, keyboard 100") << landscapeWindow(400) << QList<double>{100} << 200.0;
        QTest::newRow("landscape 100: no room") << landscapeWindow(100) << QList<double>{50} << 0.0;
    }
    void reservedExtent()
    {
        QFETCH(ChatWindowMetrics, window);
        QFETCH(QList<double>, keyboards);
        QFETCH(double, extent);
        ChatComposerLayout layout(ChatPlatform::android);
        // Keyboards are noted in row order on one layout, and the extent is then read with the
        // keyboard closed, so it comes from memory and not from the current inset.
        for (const double keyboard : keyboards) {
            ChatWindowMetrics seen = window;
            seen.keyboardInset = keyboard;
            layout.noteKeyboard(seen);
        }
        QCOMPARE(layout.reservedExtent(window), extent);
    }

    void keyboardMemoryIsPerOrientation()
    {
        ChatComposerLayout layout(ChatPlatform::ios);
        layout.noteKeyboard(portrait(800, 260));
        // Both windows are asked about with no keyboard up. The portrait height is remembered,
        // while landscape has none yet and gives 0.
        QCOMPARE(layout.keyboardMemory(portrait(800)), 260.0);
        QCOMPARE(layout.keyboardMemory(landscapeWindow(400)), 0.0);
        // The platform's word counts even for a window taller than wide.
        QVERIFY(ChatComposerLayout::landscape(ChatWindowMetrics{300, 500, 0, true}));
    }

    void handoffKeepsRoomUntilTheKeyboardIsClose()
    {
        ChatComposerLayout layout(ChatPlatform::android);
        const ChatWindowMetrics window = portrait(800);
        // The remembered 280 sets both the room to hold and the height the hand-off waits for.
        layout.noteKeyboard(portrait(800, 280));
        QVERIFY(layout.openInlineEmoji(window));
        QVERIFY(layout.handoffToKeyboard());
        QVERIFY(!layout.emojiOpen());
        // The picker is closed by now, yet its slot keeps the full height; otherwise the composer
        // would drop and rise again as the keyboard comes up.
        QCOMPARE(layout.emojiSlotHeight(window), 280.0);
        QCOMPARE(layout.heldForParent(window), 280.0);
        // Rising but more than 32 px short: still handing over.
        QVERIFY(!layout.onMetricsSettled(portrait(800, 200)));
        // The hand-off ends from 280 - 32 = 248 on: 200 is 80 short and goes on, while 260 is 20
        // short and ends it.
        QVERIFY(layout.keyboardHandoff());
        QVERIFY(layout.onMetricsSettled(portrait(800, 260)));
        QVERIFY(!layout.keyboardHandoff());
        // With the keyboard there, holding the slot as well would count the same room twice.
        QCOMPARE(layout.emojiSlotHeight(window), 0.0);
    }

    void searchFocusShrinksTheSlot()
    {
        ChatComposerLayout layout(ChatPlatform::android);
        layout.openInlineEmoji(portrait(800));
        QVERIFY(layout.onEmojiSearchFocus(true));
        // Focus that is already set reports no change.
        QVERIFY(!layout.onEmojiSearchFocus(true));
        // 800 - 500 - 112 = 188, under the extent of 300.
        QCOMPARE(layout.emojiSlotHeight(portrait(800, 500)), 188.0);
        // While the search has focus nothing is held for the parent, even though the slot itself
        // is still 188 high.
        QCOMPARE(layout.heldForParent(portrait(800, 500)), 0.0);
        // 800 - 700 - 112 is -12, and the height stops at 0 instead of going negative.
        QCOMPARE(layout.emojiSlotHeight(portrait(800, 700)), 0.0);
        // Desktop ignores search focus.
        ChatComposerLayout desktop(ChatPlatform::windows);
        QVERIFY(!desktop.onEmojiSearchFocus(true));
    }

    void recordingHoldsTheKeyboardsRoom()
    {
        ChatComposerLayout layout(ChatPlatform::ios);
        layout.noteKeyboard(portrait(800, 300));
        layout.openInlineEmoji(portrait(800));
        // Starting to record closes the picker but keeps 300 of room, the keyboard height noted
        // above, so the composer stays in place.
        QVERIFY(layout.beginRecording(portrait(800), true));
        QVERIFY(!layout.emojiOpen());
        QCOMPARE(layout.recordingInset(), 300.0);
        QCOMPARE(layout.emojiSlotHeight(portrait(800)), 300.0);
        // The held room is released once the metrics settle with the keyboard gone.
        QVERIFY(layout.onMetricsSettled(portrait(800, 0)));
        QCOMPARE(layout.recordingInset(), 0.0);
        ChatComposerLayout unfocused(ChatPlatform::ios);
        unfocused.noteKeyboard(portrait(800, 300));
        // With false as the second argument no room is held, although this layout remembers a
        // keyboard of 300 too.
        unfocused.beginRecording(portrait(800), false);
        QCOMPARE(unfocused.recordingInset(), 0.0);
        QVERIFY(unfocused.endRecording());
        QVERIFY(!unfocused.recording());
    }

    void collapseOnlyWhenSomethingIsOpen()
    {
        ChatComposerLayout layout(ChatPlatform::macos);
        // The return value says whether there was something to close, so a caller can pass the
        // event on when it is false.
        QVERIFY(!layout.collapseEmoji());
        layout.setEmojiOpen(true);
        QVERIFY(layout.collapseEmoji());
        QVERIFY(!layout.emojiOpen());
    }
};

// The class is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestChatEmojiRules)
#include "tst_chat_emoji_rules.moc"
