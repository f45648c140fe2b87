// The flow layout: rows that wrap at the width, hidden items, centred rows, margins and the
// height that follows the width.

#include "core/widgets/base/flow_layout.h"

#include <QTest>
#include <QWidget>

using namespace vardek;

namespace {

// A widget of a fixed size hint.
class Box final : public QWidget {
public:
    // The hint is the only size the box states, so the expected positions can be worked out by
    // hand.
    Box(QSize hint, QWidget *parent) : QWidget(parent), hint_(hint) {}
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

} // namespace

// No window is shown: the tests call the layout's own methods and hand it a rectangle directly, so
// no style or window manager affects the numbers.
class FlowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void rowsWrapAtTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        // Three boxes of 40 × 20 (the middle one 30 high) with 10 px between items and 5 between rows.
        QTest::newRow("all in one row") << 140 << 1 << 30;
        // The three boxes need 40 + 10 + 40 + 10 + 40 = 140. At 139 the third wraps, and the
        // height is 30 + 5 + 20 = 55.
        QTest::newRow("one px short") << 139 << 2 << 55;
        // Two boxes need 90, so each has its own row: 20 + 5 + 30 + 5 + 20 = 80.
        QTest::newRow("one a row") << 60 << 3 << 80;
        // An item wider than the width is narrowed to it, alone in its row.
        QTest::newRow("narrower than an item") << 20 << 3 << 80;
    }
    void rowsWrapAtTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, rows);
        QFETCH(int, height);
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 5);
        flow->addWidget(new Box({40, 20}, &host));
        flow->addWidget(new Box({40, 30}, &host));
        flow->addWidget(new Box({40, 20}, &host));
        // Asked before any geometry is set, so both answers must come from the width passed in.
        QCOMPARE(flow->rowsAt(width), rows);
        QCOMPARE(flow->heightForWidth(width), height);
        flow->setGeometry(QRect(0, 0, width, height));
        QCOMPARE(flow->itemAt(2)->geometry().width(), std::min(40, width));
    }

    void hiddenItemsTakeNoPlace()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 5);
        auto *first = new Box({40, 20}, &host);
        auto *second = new Box({40, 20}, &host);
        flow->addWidget(first);
        flow->addWidget(second);
        // Only an explicit hide() takes an item out. The second box is not on screen either, as
        // its host is never shown, but it still counts.
        first->hide();
        flow->setGeometry(QRect(0, 0, 45, 100));
        // 45 px holds one box of 40; a place kept for the hidden one would make a second row.
        QCOMPARE(flow->rowsAt(45), 1);
        QCOMPARE(second->geometry().topLeft(), QPoint(0, 0));
    }

    void rowsCentredAndMargins()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 5);
        flow->setContentsMargins(4, 6, 4, 8);
        auto *low = new Box({40, 20}, &host);
        auto *tall = new Box({40, 30}, &host);
        flow->addWidget(low);
        flow->addWidget(tall);
        // 98 is the exact fit with the side margins: 4 + 40 + 10 + 40 + 4.
        QCOMPARE(flow->heightForWidth(98), 6 + 30 + 8);
        flow->setGeometry(QRect(0, 0, 98, 44));
        QCOMPARE(low->geometry(), QRect(4, 6, 40, 20));
        QCOMPARE(tall->geometry(), QRect(54, 6, 40, 30));
        flow->setRowsCentred(true);
        flow->setGeometry(QRect(0, 0, 98, 44));
        // The row is 30 high and the box 20, so it moves down by half the difference: 6 + 5 = 11.
        QCOMPARE(low->geometry(), QRect(4, 11, 40, 20));
    }

    void sizeHints()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 5);
        flow->addWidget(new Box({40, 20}, &host));
        flow->addWidget(new Box({60, 30}, &host));
        QCOMPARE(flow->sizeHint(), flow->minimumSize());
        flow->setOneRowSizeHint(true);
        // Both boxes side by side: 40 + 10 + 60 wide and as high as the taller one.
        QCOMPARE(flow->sizeHint(), QSize(110, 30));
    }
};

QTEST_MAIN(FlowLayoutTest)
#include "tst_flow_layout.moc"
