// The emoji panel: its search, grid arithmetic and placement as rules, the panel's sections and
// category jumps, and the popover's outside presses (the emoji button and the message field do
// not close it; anything else in the window does).

#include "features/murvex/domain/chat_emoji_panel_rules.h"
#include "features/murvex/presentation/chat/chat_emoji_panel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vardek::murvex;

// Checks the emoji rules by value first, then drives real widgets with mouse events. The search,
// grid and frame slots take their cases from the `_data` slot of the same name, so a new case is a
// new row whose values follow the column order. The two widget slots build on the same numbers: a
// panel 416 wide and 332 high, and a gap of 8 to the shell. They wait until their window is
// exposed before clicking, since the clicks aim at laid-out geometry.
class TestChatEmojiPanel : public QObject {
    Q_OBJECT

private slots:
    void tablesHoldTheFixedEmoji()
    {
        const QList<ChatEmojiCategory> &c = chatEmojiCategories();
        QCOMPARE(c.size(), 5);
        QCOMPARE(c.at(0).label, QStringLiteral("recent"));
        // The recent section is empty in the table because the recent emoji come from the caller,
        // as the second argument of the search shows.
        QVERIFY(c.at(0).emoji.isEmpty());
        // The sum catches an emoji added or dropped, but not one moved between these four
        // sections.
        QCOMPARE(c.at(1).emoji.size() + c.at(2).emoji.size() + c.at(3).emoji.size() + c.at(4).emoji.size(), 96);
        // The variation selector U+FE0F is part of the lookup text, so the escapes spell out both
        // code units.
        QCOMPARE(chatEmojiKeywords(QString::fromUtf16(u"\u2639\uFE0F")), QStringLiteral("frown sad"));
        // An emoji without keywords gives an empty string.
        QCOMPARE(chatEmojiKeywords(QStringLiteral("🦄")), QString());
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<QStringList>("expected");
        // Taken from the table so that the expected list follows any change to section 3. The
        // whole list is compared, so order and duplicates count.
        const QStringList hearts = chatEmojiCategories().at(3).emoji;
        // The recent 😍 matches by its keywords and comes first; 💜 only by its category's label.
        QTest::newRow("love: recent, keywords, whole category")
            << "love" << QStringList{QStringLiteral("💜"), QStringLiteral("😍")}
            << (QStringList{QStringLiteral("😍"), QStringLiteral("🥰")} + hearts);
        // The query is trimmed and matched without regard to case, as the start of the label
        // "recent". The unicorn has no keywords, so the label is what brings it in. The recent
        // order is kept.
        QTest::newRow("rec lists the recent") << "REC " << QStringList{QStringLiteral("🦄"), QStringLiteral("👍")}
                                              << QStringList{QStringLiteral("🦄"), QStringLiteral("👍")};
        QTest::newRow("an emoji finds itself") << "🔥" << QStringList{} << QStringList{QStringLiteral("🔥")};
        // A blank query and a query without hits both give an empty list, so a caller has to tell
        // the two apart by the query itself.
        QTest::newRow("blank is no search") << "  " << QStringList{QStringLiteral("🔥")} << QStringList{};
        QTest::newRow("nothing") << "zzz" << QStringList{} << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, recent);
        QFETCH(QStringList, expected);
        const QStringList got = chatEmojiSearch(query, recent);
        QCOMPARE(got, expected);
    }

    void grid_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("cell");
        // The rows fit 8 on the left, cells of 40 with gaps of 4, and at least 10 on the right.
        // For 416, nine columns take 8 + 360 + 32 = 400, leaving 16; a tenth would not fit.
        QTest::newRow("popover") << 416.0 << 9 << 16.0 << 40.0;
        QTest::newRow("101") << 101.0 << 1 << 53.0 << 40.0;
        // Two columns need exactly 8 + 80 + 4 + 10 = 102. One pixel less falls back to one column,
        // and the spare width goes to the right: 101 - 48 = 53.
        QTest::newRow("102") << 102.0 << 2 << 10.0 << 40.0;
        // There is always at least one column, so here the cell gives way: 40 - 8 - 10 = 22.
        QTest::newRow("40 squeezes the cell") << 40.0 << 1 << 10.0 << 22.0;
    }
    void grid()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, right);
        QFETCH(double, cell);
        QCOMPARE(chatEmojiGrid(width), (ChatEmojiGrid{columns, right, cell}));
    }

    void frame_data()
    {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<bool>("popover");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QRectF>("shell");
        QTest::addColumn<QRectF>("expected");
        // Shell rows with 200 above and 300 below: below, 300 high.
        QTest::newRow("more room below") << QRectF(100, 216, 36, 36) << true << QSizeF(1280, 576) << QRectF(40, 216, 800, 52)
                                         << QRectF(100, 276, 416, 292);
        // Above wins once the full 332 fits there, even though 376 is free below: the bottom is at
        // 356 - 8 = 348 and the top at 348 - 332 = 16.
        QTest::newRow("room above") << QRectF(100, 356, 36, 36) << true << QSizeF(1280, 800) << QRectF(40, 356, 800, 52)
                                    << QRectF(100, 16, 416, 332);
        // Neither side has room, so the panel covers the shell and fills the window between
        // margins of 8: 304 - 16 = 288.
        QTest::newRow("tight both sides: pushed up") << QRectF(100, 116, 36, 36) << true << QSizeF(1280, 304)
                                                     << QRectF(40, 116, 800, 52) << QRectF(100, 8, 416, 288);
        // Starting at the anchor's 1250 would overflow, so the left edge moves to 1280 - 8 - 416 =
        // 856.
        QTest::newRow("near the right edge") << QRectF(1250, 700, 36, 36) << true << QSizeF(1280, 800)
                                             << QRectF(40, 700, 1230, 52) << QRectF(856, 360, 416, 332);
        // Without the popover the panel takes its left edge and width from the shell, and the
        // anchor's x of 300 plays no part.
        QTest::newRow("479 wide: the shell's edge") << QRectF(300, 600, 36, 36) << false << QSizeF(479, 800)
                                                    << QRectF(20, 600, 440, 52) << QRectF(20, 260, 440, 332);
    }
    void frame()
    {
        QFETCH(QRectF, anchor);
        QFETCH(bool, popover);
        QFETCH(QSizeF, window);
        QFETCH(QRectF, shell);
        QFETCH(QRectF, expected);
        // The popover column is both the expected answer for this width and the input to the frame
        // below.
        QCOMPARE(emojiPanelUsesPopover(true, window.width()), popover);
        QCOMPARE(emojiPanelFrame(anchor, EmojiPanelInsets{}, popover, window, shell), expected);
    }

    void panelSectionsAndJumps()
    {
        QStringList picked;
        ChatEmojiPanel panel([&](const QString &e) { picked << e; }, {});
        panel.resize(416, 332);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The delete button exists when a delete callback is passed, as for the inline panel
        // further down.
        QVERIFY(!panel.deleteButton());
        QCOMPARE(panel.selectedCategory(), 0);
        // No recent emoji: the grid starts with the smileys.
        QCOMPARE(panel.shownEmoji().first(), QStringLiteral("😀"));
        QCOMPARE(panel.grid()->columns(), 9);
        // Cells count from 0, so cell 1 is the emoji after the first smiley.
        QTest::mouseClick(panel.grid(), Qt::LeftButton, {}, panel.grid()->cellRect(1).center());
        QCOMPARE(picked, QStringList{QStringLiteral("😁")});

        // A tap while searching clears the search and selects without scrolling.
        panel.searchField()->setText(QStringLiteral("zzz"));
        QVERIFY(panel.shownEmoji().isEmpty());
        QTest::mouseClick(panel.categoryButtons().at(3), Qt::LeftButton);
        QCOMPARE(panel.searchField()->text(), QString());
        QCOMPARE(panel.selectedCategory(), 3);
        QScrollBar *bar = panel.gridArea()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // The second tap scrolls to the section.
        QTest::mouseClick(panel.categoryButtons().at(3), Qt::LeftButton);
        // A section near the end cannot reach the top, hence the cap at the maximum. The check
        // polls because the scroll may take time to arrive.
        QTRY_COMPARE(bar->value(), std::min(panel.sectionTop(3), bar->maximum()));
        // Rules out a pass where nothing can scroll and both sides are 0.
        QVERIFY(bar->value() > 0);

        bool deleted = false;
        ChatEmojiPanel inlinePanel([](const QString &) {}, {}, nullptr, [&] { deleted = true; });
        QVERIFY(inlinePanel.deleteButton());
        inlinePanel.deleteButton()->click();
        QVERIFY(deleted);
    }

    void outsidePressesClose()
    {
        QWidget window;
        window.resize(1280, 800);
        auto *column = new QVBoxLayout(&window);
        auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);
        column->addWidget(elsewhere);
        column->addStretch(1);
        auto *shell = new QWidget(&window);
        // The anchor is handed the button but neither the shell nor the field; these object names
        // tell them apart from other widgets.
        shell->setObjectName(QStringLiteral("composer-shell"));
        auto *row = new QHBoxLayout(shell);
        auto *field = new QPlainTextEdit(shell);
        field->setObjectName(QStringLiteral("composer-field"));
        field->setFixedHeight(40);
        auto *button = new QToolButton(shell);
        row->addWidget(field, 1);
        row->addWidget(button);
        column->addWidget(shell);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        int closes = 0;
        QStringList picks;
        ChatEmojiAnchor anchor(button, [&](const QString &e) { picks << e; }, [&] { ++closes; });
        anchor.setOpen(true, {QStringLiteral("🦄")});
        QVERIFY(anchor.showing());
        // Above the shell, its left edge at the button's (kept inside the window).
        const QRect frame = anchor.frame();
        QCOMPARE(frame.height(), 332);
        // QRect::bottom() is the last row inside the rectangle, so one is added before measuring
        // the gap of 8.
        QCOMPARE(frame.bottom() + 1, shell->y() - 8);
        QCOMPARE(frame.width(), 416);
        QVERIFY(frame.right() <= window.width() - 8);

        // A text edit takes its presses on the viewport, a child of the field, so presses on
        // descendants must count as the field too.
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        // With a recent list given, cell 0 is the recent unicorn and not the first smiley.
        QTest::mouseClick(anchor.panel()->grid(), Qt::LeftButton, {}, anchor.panel()->grid()->cellRect(0).center());
        QCOMPARE(closes, 0);
        QCOMPARE(picks, QStringList{QStringLiteral("🦄")});
        QVERIFY(anchor.showing()); // a pick does not close it
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        // The press only reports through the callback. The open flag stays set until
        // setOpen(false), which is why the panel can show again below.
        QCOMPARE(closes, 1);

        // Another page over the chat hides it; back again, it shows while the flag holds.
        shell->hide();
        QVERIFY(!anchor.showing());
        shell->show();
        QVERIFY(anchor.showing());
        anchor.setOpen(false, {});
        QVERIFY(!anchor.showing());
    }
};

// Widgets need the QApplication this main creates, and the moc include has to follow because the
// Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestChatEmojiPanel)
#include "tst_chat_emoji_panel.moc"
