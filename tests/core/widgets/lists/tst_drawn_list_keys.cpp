// The keys of a painted list: moving the current item (never wrapping; Up and Down by the row
// step), what Space, Enter, Return, their Ctrl forms, the Menu key and Shift+F10 emit, the Tab-only
// focus while there is something to use, a click that hides the ring, the current item kept or
// clamped when the items change, and the current item scrolled into view.

#include "core/widgets/lists/drawn_list_keys.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace vardek;

namespace {

constexpr int cell = 60;

// A grid of `columns` painted cells, 60 × 60 each.
class PaintedGrid : public QWidget {
public:
    PaintedGrid(int count, int columns) : count_(count), columns_(columns)
    {
        keys = DrawnListKeys::install(
            this, [this](int i) { return cellRect(i); }, [](int i) { return QStringLiteral("Item %1").arg(i); });
        keys->setRowStep(columns);
        keys->setCount(count);
        setFixedSize(columns * cell, ((count + columns - 1) / columns) * cell);
    }
    QRect cellRect(int i) const { return QRect((i % columns_) * cell, (i / columns_) * cell, cell, cell); }
    DrawnListKeys *keys;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        keys->paintRing(painter);
    }

private:
    int count_;
    int columns_;
};

} // namespace

class DrawnListKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("signal"); // "", "activated", "alternate", "menu"
        const Qt::KeyboardModifiers none;
        // 10 items in 3 columns.
        QTest::newRow("right") << 0 << int(Qt::Key_Right) << none << 1 << "";
        QTest::newRow("left at the first stays") << 0 << int(Qt::Key_Left) << none << 0 << "";
        QTest::newRow("down by a row") << 1 << int(Qt::Key_Down) << none << 4 << "";
        QTest::newRow("down past the end stops at the last") << 8 << int(Qt::Key_Down) << none << 9 << "";
        QTest::newRow("up past the start stops at the first") << 1 << int(Qt::Key_Up) << none << 0 << "";
        QTest::newRow("right at the last stays") << 9 << int(Qt::Key_Right) << none << 9 << "";
        QTest::newRow("home") << 7 << int(Qt::Key_Home) << none << 0 << "";
        QTest::newRow("end") << 2 << int(Qt::Key_End) << none << 9 << "";
        QTest::newRow("space") << 4 << int(Qt::Key_Space) << none << 4 << "activated";
        QTest::newRow("return") << 4 << int(Qt::Key_Return) << none << 4 << "activated";
        QTest::newRow("keypad enter") << 4 << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 4
                                      << "activated";
        QTest::newRow("ctrl+space") << 4 << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier) << 4
                                    << "alternate";
        QTest::newRow("ctrl+return") << 4 << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 4
                                     << "alternate";
        QTest::newRow("shift+return is not ours") << 4 << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                                  << 4 << "";
        QTest::newRow("menu key") << 4 << int(Qt::Key_Menu) << none << 4 << "menu";
        QTest::newRow("shift+F10") << 4 << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 4 << "menu";
        QTest::newRow("F10 alone is not ours") << 4 << int(Qt::Key_F10) << none << 4 << "";
        QTest::newRow("ctrl+right is not ours") << 4 << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                                << 4 << "";
    }

    void keys()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, current);
        QFETCH(QString, signal);
        PaintedGrid grid(10, 3);
        grid.keys->setCurrent(start);
        QSignalSpy activated(grid.keys, &DrawnListKeys::activated);
        QSignalSpy alternate(grid.keys, &DrawnListKeys::alternateActivated);
        QSignalSpy menu(grid.keys, &DrawnListKeys::menuRequested);
        QTest::keyClick(&grid, Qt::Key(key), modifiers);
        QCOMPARE(grid.keys->current(), current);
        QCOMPARE(grid.accessibleName(), QStringLiteral("Item %1").arg(current));
        QCOMPARE(activated.size(), signal == "activated" ? 1 : 0);
        QCOMPARE(alternate.size(), signal == "alternate" ? 1 : 0);
        QCOMPARE(menu.size(), signal == "menu" ? 1 : 0);
        if (!signal.isEmpty()) {
            const QSignalSpy &fired = signal == "activated" ? activated : signal == "alternate" ? alternate : menu;
            QCOMPARE(fired.first().first().toInt(), current);
        }
    }

    // A Tab stop only while there is an item and the view is active; an inactive view ignores keys.
    void theFocusPolicyFollowsTheItemsAndTheActivity()
    {
        PaintedGrid grid(3, 1);
        QCOMPARE(grid.focusPolicy(), Qt::TabFocus);
        grid.keys->setActive(false);
        QCOMPARE(grid.focusPolicy(), Qt::NoFocus);
        QSignalSpy activated(grid.keys, &DrawnListKeys::activated);
        QTest::keyClick(&grid, Qt::Key_Down);
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.keys->current(), 0);
        QCOMPARE(activated.size(), 0);
        grid.keys->setActive(true);
        grid.keys->setCount(0);
        QCOMPARE(grid.focusPolicy(), Qt::NoFocus);
        QCOMPARE(grid.keys->current(), -1);
        QCOMPARE(grid.accessibleName(), QString());
    }

    // The current item stays while it is still there, else the last becomes current; reset starts
    // at the first.
    void theCurrentItemFollowsTheCount()
    {
        PaintedGrid grid(10, 1);
        grid.keys->setCurrent(6);
        grid.keys->setCount(12);
        QCOMPARE(grid.keys->current(), 6);
        grid.keys->setCount(4);
        QCOMPARE(grid.keys->current(), 3);
        QCOMPARE(grid.accessibleName(), QString("Item 3"));
        grid.keys->reset(4);
        QCOMPARE(grid.keys->current(), 0);
        grid.keys->setCount(0);
        grid.keys->setCount(2);
        QCOMPARE(grid.keys->current(), 0);
    }

    // The ring shows for focus from the keyboard, not after a click; a key brings it back. The
    // current item is scrolled into view.
    void theRingAndTheScrolling()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *area = new QScrollArea;
        area->setFocusPolicy(Qt::NoFocus);
        auto *grid = new PaintedGrid(30, 1);
        area->setWidget(grid);
        layout->addWidget(area);
        auto *before = new QWidget;
        before->setFocusPolicy(Qt::StrongFocus);
        layout->insertWidget(0, before);
        window.resize(200, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid);
        QVERIFY(grid->keys->showsFocusRing());
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(0).center());
        QVERIFY(!grid->keys->showsFocusRing());
        QTest::keyClick(grid, Qt::Key_End);
        QVERIFY(grid->keys->showsFocusRing());
        const QRect last = grid->cellRect(29);
        const QPoint top = grid->mapTo(area->viewport(), last.topLeft());
        QVERIFY(area->verticalScrollBar()->value() > 0);
        QVERIFY(area->viewport()->rect().contains(QRect(top, last.size())));

        // A click on a view that is not focused does not take the focus.
        before->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->mapFrom(area->viewport(), QPoint(10, 10)));
        QCOMPARE(QApplication::focusWidget(), before);
    }
};

QTEST_MAIN(DrawnListKeysTest)
#include "tst_drawn_list_keys.moc"
