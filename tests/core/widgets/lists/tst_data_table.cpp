// AppDataTable: the geometry rules (row heights, cell padding, column widths), the row colours
// by state, and the widget itself offscreen: heading row, dividers, minimum width with sideways
// scrolling, and rows that are pressed, clicked and selected with the mouse.

#include "core/theme/app_theme.h"
#include "core/theme/tooltip_delay.h"
#include "core/widgets/lists/data_table.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>

using namespace vardek;

namespace {

// Row i reads "Learner i", "10 * i %" and "Yes", so row 2 shows "20 %". The sign after the space
// is no place marker for arg() and stays as text. The rows have three cells even where a test
// gives the table fewer headings.
QList<QStringList> reportRows(int count)
{
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        rows.append({QStringLiteral("Learner %1").arg(i), QStringLiteral("%1 %").arg(10 * i), QStringLiteral("Yes")});
    }
    return rows;
}

// A white window holding the table.
struct Host {
    // Adding the table to the layout makes it a child of the window, so the tests create tables
    // with new and never delete them. A local captured by a handler on the table must be declared
    // before the Host, so that it outlives the table.
    Host(AppDataTable *table, int width)
    {
        // Rows at rest are transparent, so the pixel checks read this background through them.
        // Without a known white they would depend on the theme.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table);
        // The stretch takes the height left over in the 600 px window, which lets the table keep
        // the height it works out from its rows.
        layout->addStretch();
        window.resize(width, 600);
        window.show();
        ok = QTest::qWaitForWindowExposed(&window);
    }
    QWidget window;
    // The result is stored because QVERIFY in a constructor would leave only the constructor, not
    // the test. Tests check it before they read sizes or pixels.
    bool ok = false;
};

// A grabbed pixel is opaque, so the expected colour has to be the 55 % highlight already blended
// with the white behind it.
QColor highlightOverWhite()
{
    return AppColorMath::alphaBlend(AppColorMath::withOpacity(AppColors::accentSoft, 0.55), AppColors::white);
}

// The colour shown inside a row, over the white window.
QColor pixelInRow(AppDataTable *table, int row)
{
    // The last column is used, and the point lies 4 px in from the cell's top right corner, to
    // stay clear of text that starts at the left and of the divider at the bottom.
    const QRect rect = table->visualRect(table->model()->index(row, table->model()->columnCount() - 1));
    QWidget *window = table->window();
    // visualRect() answers in viewport coordinates while the grab is of the whole window, heading
    // included, so the point has to be mapped.
    const QPoint point = table->viewport()->mapTo(window, QPoint(rect.right() - 4, rect.top() + 4));
    return window->grab().toImage().pixelColor(point);
}

// One step per channel is allowed, since the painter and alphaBlend may round the same blend
// differently. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

// The point is in viewport coordinates, so the mouse events that use it must be sent to the
// viewport and not to the table.
QPoint rowPoint(AppDataTable *table, int row)
{
    return table->visualRect(table->model()->index(row, 0)).center();
}

} // namespace

Q_DECLARE_METATYPE(vardek::DataTableRowState)

class TestDataTable : public QObject {
    Q_OBJECT

private slots:
    // The widgets run under the installed theme, as in the application.
    void initTestCase() { AppTheme::install(*qApp); }

    // The last row of data shows that the two states do not add up: a row both selected and
    // pressed has the same single highlight.
    void rowColourByState_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("rest") << false << false << false;
        QTest::newRow("selected") << true << false << true;
        QTest::newRow("pressed") << false << true << true;
        QTest::newRow("selected and pressed") << true << true << true;
    }

    void rowColourByState()
    {
        QFETCH(bool, selected);
        QFETCH(bool, pressed);
        QFETCH(bool, highlighted);
        DataTableRowState state;
        state.selected = selected;
        state.pressed = pressed;
        const QColor color = dataTableRowColor(state);
        if (highlighted) {
            QCOMPARE(color, AppColorMath::withOpacity(AppColors::accentSoft, 0.55));
        } else {
            // Only the alpha is compared, because the red, green and blue of a fully transparent
            // colour do not show.
            QCOMPARE(color.alpha(), 0);
        }
    }

    // The content height is held between 44 and 52: 20 is raised to 44, 48 passes unchanged and 80
    // is cut to 52.
    void rowHeightLimits_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("height");
        QTest::newRow("one line") << 20 << 44;
        QTest::newRow("in between") << 48 << 48;
        QTest::newRow("too tall") << 80 << 52;
    }

    void rowHeightLimits()
    {
        QFETCH(int, content);
        // QTEST compares with the data column of the given name, so the expected value needs no
        // QFETCH of its own.
        QTEST(dataTableRowHeight(content), "height");
    }

    // Cells have 12 px only on sides that face another column, so neighbouring texts stand at
    // least 24 px apart while the outer texts line up with the table's edges. A single column has
    // no such side and gets no padding.
    void cellPadding_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("count");
        QTest::addColumn<QMargins>("padding");
        QTest::newRow("first") << 0 << 3 << QMargins(0, 0, 12, 0);
        QTest::newRow("middle") << 1 << 3 << QMargins(12, 0, 12, 0);
        QTest::newRow("last") << 2 << 3 << QMargins(12, 0, 0, 0);
        QTest::newRow("only") << 0 << 1 << QMargins(0, 0, 0, 0);
    }

    void cellPadding()
    {
        QFETCH(int, column);
        QFETCH(int, count);
        QTEST(dataTableCellPadding(column, count), "padding");
    }

    void columnWidths_data()
    {
        QTest::addColumn<QList<int>>("contents");
        QTest::addColumn<int>("table");
        QTest::addColumn<QList<int>>("widths");
        // The contents take 100 + 50 + 30 = 180 of 300, and the 120 left over gives each column 40
        // more.
        QTest::newRow("extra shared equally") << QList<int>{100, 50, 30} << 300 << QList<int>{140, 90, 70};
        // Of 32 px the contents take 30. The 2 left cannot be split among three columns, so the
        // first two get one pixel each and the widths still add up to 32.
        QTest::newRow("remainder to the first") << QList<int>{10, 10, 10} << 32 << QList<int>{11, 11, 10};
        // The contents need 400 px in a table of 300. Columns are not squeezed, and the sum larger
        // than the table is what makes it scroll sideways.
        QTest::newRow("narrower keeps the contents") << QList<int>{200, 200} << 300 << QList<int>{200, 200};
        QTest::newRow("no columns") << QList<int>{} << 300 << QList<int>{};
    }

    void columnWidths()
    {
        QFETCH(QList<int>, contents);
        QFETCH(int, table);
        QTEST(dataTableColumnWidths(contents, table), "widths");
    }

    void headingAndRows()
    {
        auto *table = new AppDataTable({QStringLiteral("Learner"), QStringLiteral("Progress"), QStringLiteral("Done")},
                                       reportRows(3));
        Host host(table, 800);
        QVERIFY(host.ok);

        QCOMPARE(table->horizontalHeader()->height(), 44);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(table->rowHeight(row), 44);
        }
        // One heading of 44 and three rows of 44 make 176, with nothing added for a horizontal
        // bar, since the columns fit in 800.
        QCOMPARE(table->height(), 44 + 3 * 44);
        QVERIFY(!table->verticalHeader()->isVisible());
        QVERIFY(!table->showGrid());
        QVERIFY(!table->horizontalHeader()->isSortIndicatorShown());

        // The columns fill the width.
        int total = 0;
        for (int column = 0; column < 3; ++column) {
            total += table->columnWidth(column);
        }
        QCOMPARE(total, 800);

        const QImage heading = table->horizontalHeader()->grab().toImage();
        QCOMPARE(heading.pixelColor(790, 10), dataTableHeadingColor());
        // y = 43 is the bottom pixel line of the 44 px heading, where its divider is drawn. The
        // check at y = 10 reads the plain heading colour above it.
        QCOMPARE(heading.pixelColor(790, 43), AppTheme::colorScheme().outlineVariant);

        // A divider under every row but the last.
        const QImage rows = table->viewport()->grab().toImage();
        // Row n ends at y = 44 * (n + 1) - 1 in the viewport, which gives 43, 87 and 131 for the
        // three rows.
        QCOMPARE(rows.pixelColor(790, 43), AppTheme::colorScheme().outlineVariant);
        QCOMPARE(rows.pixelColor(790, 87), AppTheme::colorScheme().outlineVariant);
        QVERIFY(rows.pixelColor(790, 131) != AppTheme::colorScheme().outlineVariant);
    }

    // Full block characters fill their cell from its left edge, so no blank space within a letter
    // can hide where the text begins.
    void firstColumnStartsAtTheEdge()
    {
        auto *table = new AppDataTable({QStringLiteral("Learner")}, {{QStringLiteral("██████")}});
        Host host(table, 300);
        QVERIFY(host.ok);
        const QImage rows = table->viewport()->grab().toImage();
        // Text is drawn from x = 0: some pixel in the first columns is dark.
        bool inked = false;
        for (int x = 0; x < 3 && !inked; ++x) {
            // Only the middle of the 44 px row is searched, so its edges cannot pass for ink.
            for (int y = 10; y < 34; ++y) {
                if (qGray(rows.pixel(x, y)) < 128) {
                    inked = true;
                    break;
                }
            }
        }
        QVERIFY(inked);
    }

    void minWidthScrollsSideways_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("scrollbar");
        // Windows narrower than 600 show no scrollbars; the table still scrolls.
        QTest::newRow("narrow window") << 500 << false;
        QTest::newRow("medium window") << 640 << true;
    }

    void minWidthScrollsSideways()
    {
        QFETCH(int, window);
        QFETCH(bool, scrollbar);
        auto *table = new AppDataTable({QStringLiteral("Learner"), QStringLiteral("Progress")}, reportRows(2));
        table->setMinWidth(720);
        Host host(table, window);
        QVERIFY(host.ok);
        // Both windows are narrower than 720, so the columns are laid out to the minimum width and
        // not to the window.
        QCOMPARE(table->horizontalHeader()->length(), 720);
        // The scroll bar's range may be updated by a later layout pass, hence the retrying check.
        QTRY_VERIFY(table->horizontalScrollBar()->maximum() > 0);
        QTRY_COMPARE(table->horizontalScrollBar()->isVisible(), scrollbar);
        // The rows keep their full height; a bar gets room of its own under them.
        QTRY_COMPARE(table->viewport()->height(), 2 * 44);
        // Without a bar the height is 44 + 88 = 132. A visible bar adds its own height, so it does
        // not cover the last row.
        QCOMPARE(table->height(), 44 + 2 * 44 + (scrollbar ? table->horizontalScrollBar()->height() : 0));

        // At 900 px the minimum no longer matters: the columns fill the window, nothing is left to
        // scroll and the height falls back to 132.
        host.window.resize(900, 600);
        QTRY_COMPARE(table->horizontalHeader()->length(), 900);
        QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
        QTRY_COMPARE(table->height(), 44 + 2 * 44);
    }

    void pressedRowIsHighlightedAndClickReportsIt()
    {
        auto *table = new AppDataTable({QStringLiteral("Learner"), QStringLiteral("Progress")}, reportRows(3));
        QList<int> taps;
        // Needed before the press: rows that neither report taps nor can be selected ignore the
        // mouse.
        table->setRowTapEnabled(true);
        QObject::connect(table, &AppDataTable::rowClicked, table, [&](int row) { taps.append(row); });
        QSignalSpy clicked(table, &AppDataTable::rowClicked);
        Host host(table, 600);
        QVERIFY(host.ok);
        QVERIFY(table->rowsAreInteractive());

        // Press and release are sent apart, so that the highlight can be looked at while the
        // button is down.
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, rowPoint(table, 1));
        QCOMPARE(table->pressedRow(), 1);
        QVERIFY(table->rowState(1).pressed);
        QVERIFY(near(pixelInRow(table, 1), highlightOverWhite()));
        // An exact comparison works here, as nothing is blended over a row at rest.
        QCOMPARE(pixelInRow(table, 0), QColor(Qt::white));
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, rowPoint(table, 1));
        QCOMPARE(table->pressedRow(), -1);
        // The click is reported on release, once, with the row that was pressed.
        QCOMPARE(taps, QList<int>{1});
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(pixelInRow(table, 1), QColor(Qt::white));
    }

    void pressDraggedOffItsRowIsNoClick()
    {
        auto *table = new AppDataTable({QStringLiteral("Learner")}, reportRows(3));
        int taps = 0;
        table->setRowTapEnabled(true);
        QObject::connect(table, &AppDataTable::rowClicked, table, [&](int) { ++taps; });
        Host host(table, 400);
        QVERIFY(host.ok);

        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, rowPoint(table, 0));
        // The event is built by hand so that it says the left button is held: a move has no button
        // of its own, only the set of buttons that are down.
        QMouseEvent move(QEvent::MouseMove, QPointF(rowPoint(table, 2)), table->viewport()->mapToGlobal(QPointF(rowPoint(table, 2))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        // Leaving the row drops the press at once, so the release over row 2 counts for neither
        // row.
        QCOMPARE(table->pressedRow(), -1);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, rowPoint(table, 2));
        QCOMPARE(taps, 0);
    }

    void selectedRowsKeepTheHighlight()
    {
        auto *table = new AppDataTable({QStringLiteral("Learner")}, reportRows(3));
        // A selection mode is enough to make rows interactive; row taps are not switched on here.
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        Host host(table, 400);
        QVERIFY(host.ok);
        QVERIFY(table->rowsAreInteractive());

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowPoint(table, 2));
        QVERIFY(table->rowState(2).selected);
        // The press ended with the click, so the highlight seen next comes from the selection
        // alone.
        QVERIFY(!table->rowState(2).pressed);
        QVERIFY(near(pixelInRow(table, 2), highlightOverWhite()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowPoint(table, 0));
        QVERIFY(!table->rowState(2).selected);
        QCOMPARE(pixelInRow(table, 2), QColor(Qt::white));
    }

    void cursorOverRows()
    {
        auto *table = new AppDataTable({QStringLiteral("Learner")}, reportRows(2));
        Host host(table, 400);
        QVERIFY(host.ok);
        QTest::mouseMove(table->viewport(), rowPoint(table, 0));
        QCOMPARE(table->viewport()->cursor().shape(), Qt::ArrowCursor);
        // Static rows are not pressed either.
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, rowPoint(table, 0));
        // With neither taps nor a selection mode set, the press is not recorded.
        QCOMPARE(table->pressedRow(), -1);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, rowPoint(table, 0));

        table->setRowTapEnabled(true);
        // The pointer moves again after the switch, so the test relies on a mouse move to change
        // the cursor and not on the switch itself.
        QTest::mouseMove(table->viewport(), rowPoint(table, 1));
        QCOMPARE(table->viewport()->cursor().shape(), Qt::PointingHandCursor);
    }

    void modelChangesRefit()
    {
        auto *table = new AppDataTable({QStringLiteral("Learner")}, reportRows(1));
        Host host(table, 400);
        QVERIFY(host.ok);
        QCOMPARE(table->height(), 88);
        table->tableModel()->setRows(reportRows(4));
        // Checked without waiting: the table must have its new height when setRows() returns.
        QCOMPARE(table->height(), 44 + 4 * 44);
        table->tableModel()->setRows({});
        QCOMPARE(table->height(), 44);
    }

    // A row is as tall as its tallest cell's hint (within 44 to 52); rows that arrive or change
    // later are measured then: their heights count, and a longer text widens its column.
    void rowsAreMeasuredAsTheyArrive()
    {
        auto *table = new AppDataTable;
        // A plain model with no rows at first, so each row below reaches the table through the
        // model's insert signal. The table is its parent and deletes it.
        auto *model = new QStandardItemModel(0, 2, table);
        table->setModel(model);
        Host host(table, 240);
        QVERIFY(host.ok);
        model->appendRow({new QStandardItem(QStringLiteral("a")), new QStandardItem(QStringLiteral("1"))});
        QCOMPARE(table->rowHeight(0), 44);
        QCOMPARE(table->height(), 44 + 44);

        auto *tall = new QStandardItem(QStringLiteral("b"));
        // The hint of 48 lies within the limits and is taken as it is. The later 80 is cut to 52.
        // The model owns the item after appendRow(), but the pointer stays valid for that change.
        tall->setData(QSize(10, 48), Qt::SizeHintRole);
        model->appendRow({tall, new QStandardItem(QStringLiteral("2"))});
        QCOMPARE(table->rowHeight(1), 48);
        QCOMPARE(table->height(), 44 + 44 + 48);
        tall->setData(QSize(10, 80), Qt::SizeHintRole);
        QCOMPARE(table->rowHeight(1), 52);

        const QString longText(60, QLatin1Char('w'));
        model->appendRow({new QStandardItem(longText), new QStandardItem(QStringLiteral("3"))});
        // The text width is a fraction, so it is rounded up to whole pixels before it is compared
        // with a column width.
        const int text = int(std::ceil(QFontMetricsF(AppTheme::textStyle(AppTextRole::bodyMedium).font).horizontalAdvance(longText)));
        // The first column has no left padding, so its text and the 12 px on the right are the
        // least it can take.
        QVERIFY(table->columnWidth(0) >= text + dataTableCellPadding(0, 2).right());
        QVERIFY(table->horizontalHeader()->length() > table->viewport()->width());
    }
    // A capped column is measured with its text cut to the cap, so a long text no longer pushes
    // the table past its space; the cell's text is cut there even when the column grows wider.
    void aCappedColumnCutsItsText()
    {
        const QString longText(90, QLatin1Char('w'));
        auto *table = new AppDataTable({QStringLiteral("Email"), QStringLiteral("Status")},
                                       {{longText, QStringLiteral("Active")}});
        // The cap limits the text and not the column: padding and a share of spare width come on
        // top.
        table->setColumnTextMaxWidth(0, 120);
        Host host(table, 640);
        QVERIFY(host.ok);
        QCOMPARE(table->columnTextMaxWidth(0), 120);
        QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
        // The column takes its share of the spare width, but the text stops at 120 px: the
        // painted ink ends before 120 px past the start padding.
        const QRect cell = table->visualRect(table->model()->index(0, 0));
        // This makes the ink check below mean something: in a column of just 120 px the text would
        // stop there anyway.
        QVERIFY(cell.width() > 120 + dataTableCellPadding(0, 2).left());
        // Over the white window: the darkest pixels are the text's.
        QWidget *window = table->window();
        const QImage image = window->grab().toImage();
        // The image is in device pixels, so window positions are multiplied by the ratio before a
        // pixel is read.
        const qreal ratio = image.devicePixelRatio();
        const int textStart = cell.left() + dataTableCellPadding(0, 2).left();
        int lastInk = -1;
        for (int x = cell.left(); x < cell.right(); ++x) {
            for (int y = cell.top() + 4; y < cell.bottom() - 4; ++y) {
                const QPoint at = table->viewport()->mapTo(window, QPoint(x, y));
                if (qGray(image.pixel(int(at.x() * ratio), int(at.y() * ratio))) < 160) {
                    lastInk = x;
                }
            }
        }
        // Without this check a cell with no text painted at all would pass the next one, as
        // lastInk would still be -1.
        QVERIFY(lastInk > textStart);
        QVERIFY(lastInk <= textStart + 120);

        // Without the cap the same text widens the column past the space.
        table->setColumnTextMaxWidth(0, 0);
        // A cap of 0 means no cap, and the column is measured again with its whole text at once.
        QVERIFY(table->horizontalHeader()->length() > table->viewport()->width());
    }

    void aViewportOwnTooltipDelay()
    {
        auto *table = new AppDataTable({QStringLiteral("Email")}, {{QStringLiteral("a@b.c")}});
        Host host(table, 300);
        QVERIFY(host.ok);
        QStyle *style = table->viewport()->style();
        QCOMPARE(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, table->viewport()), AppTheme::tooltipDelayMs);
        // The delay is set for the viewport alone. The style gives it out per widget, so the table
        // around it still answers with the theme's delay.
        setTooltipDelay(table->viewport(), 500);
        QCOMPARE(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, table->viewport()), 500);
        QCOMPARE(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, table), AppTheme::tooltipDelayMs);
    }
};

QTEST_MAIN(TestDataTable)
#include "tst_data_table.moc"
