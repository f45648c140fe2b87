/*
 * Checks the arithmetic behind the side rail without building a rail: width and opacities over the
 * expand progress, the thresholds for tooltips, logo, rail and footer, the content width of a page
 * and the place of the collapse tab. The later tests use real widgets to check how a window's
 * width is read, overridden and watched. Tests with a _data slot of the same name run once for
 * each row of that table.
 */
#include "core/widgets/navigation/side_rail_dimens.h"
#include "core/widgets/navigation/side_rail_window_width.h"

#include <QTest>
#include <QWidget>

using namespace vardek;

class SideRailDimensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Width and label opacity over the expand progress t: labels stay transparent up to 0.42,
    // then fade in on an ease-out cubic curve; the brand mark does the reverse.
    void curvesOverProgress_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("labelOpacity");
        // The width is linear, 64 + 136 × t, so t = 0.25 gives 64 + 34 = 98 while the labels are
        // still transparent.
        QTest::newRow("collapsed") << 0.0 << 64.0 << 0.0;
        QTest::newRow("quarter") << 0.25 << 98.0 << 0.0;
        QTest::newRow("fade start") << 0.42 << 121.12 << 0.0;
        // (0.5 − 0.42) / 0.58 = 0.1379…; 1 − (1 − x)³
        QTest::newRow("just after the start") << 0.5 << 132.0 << 0.359342;
        // Half the fade: (0.71 − 0.42) / 0.58 = 0.5, and 1 − 0.5³ = 0.875.
        QTest::newRow("halfway through the fade") << 0.71 << 160.56 << 0.875;
        QTest::newRow("nearly expanded") << 0.9 << 186.4 << 0.994875;
        QTest::newRow("expanded") << 1.0 << 200.0 << 1.0;
        QTest::newRow("below 0 clamps") << -0.5 << 64.0 << 0.0;
        QTest::newRow("above 1 clamps") << 1.5 << 200.0 << 1.0;
    }

    void curvesOverProgress()
    {
        QFETCH(double, t);
        QFETCH(double, width);
        QFETCH(double, labelOpacity);
        QCOMPARE(AppSideRailDimens::paneWidth(t), width);
        const double o = AppSideRailDimens::labelOpacity(t);
        // The table holds rounded values, such as 0.359342, so the tolerance is absolute and wider
        // than their rounding error.
        QVERIFY2(qAbs(o - labelOpacity) < 1e-5, qPrintable(QString::number(o, 'f', 6)));
        // markOpacity takes the label opacity, not t.
        QVERIFY(qAbs(AppSideRailDimens::markOpacity(o) - (1 - labelOpacity)) < 1e-5);
    }

    void tooltipAndLogoThresholds_data()
    {
        QTest::addColumn<double>("labelOpacity");
        QTest::addColumn<bool>("tooltip");
        QTest::addColumn<bool>("logoTakesPointer");
        // Both limits belong to the true side: tooltips last up to and including 0.85, and the
        // logo takes the pointer from 0.05 on. Between the two, both hold at once.
        QTest::newRow("transparent") << 0.0 << true << false;
        QTest::newRow("just below 0.05") << 0.049 << true << false;
        QTest::newRow("0.05") << 0.05 << true << true;
        QTest::newRow("0.85") << 0.85 << true << true;
        QTest::newRow("above 0.85") << 0.851 << false << true;
        QTest::newRow("opaque") << 1.0 << false << true;
    }

    void tooltipAndLogoThresholds()
    {
        QFETCH(double, labelOpacity);
        QFETCH(bool, tooltip);
        QFETCH(bool, logoTakesPointer);
        QCOMPARE(AppSideRailDimens::showsTooltip(labelOpacity), tooltip);
        QCOMPARE(AppSideRailDimens::logoTakesPointer(labelOpacity), logoTakesPointer);
    }

    void markOpacityIsClamped()
    {
        // Without the clamp these would be 1 − 1.2 = −0.2 and 1 + 0.1 = 1.1, neither of which is
        // an opacity.
        QCOMPARE(AppSideRailDimens::markOpacity(1.2), 0.0);
        QCOMPARE(AppSideRailDimens::markOpacity(-0.1), 1.0);
    }

    void stableContentWidth_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("expected");
        // From 900 px on, the 200 px of the expanded rail are taken off first and the cap is
        // applied afterwards: 1600 − 200 = 1400, capped to 840. The function is not told whether
        // the rail is collapsed, so toggling it cannot change the result.
        QTest::newRow("899: no rail, whole window") << 899.0 << 1440.0 << 899.0;
        QTest::newRow("900: rail shown, minus the expanded rail") << 900.0 << 1440.0 << 700.0;
        QTest::newRow("2000: capped") << 2000.0 << 1440.0 << 1440.0;
        QTest::newRow("narrow page, 1000 px window") << 1000.0 << 840.0 << 800.0;
        QTest::newRow("narrow page, wide window") << 1600.0 << 840.0 << 840.0;
        QTest::newRow("small window") << 400.0 << 1440.0 << 400.0;
    }

    void stableContentWidth()
    {
        QFETCH(double, window);
        QFETCH(double, maxWidth);
        QFETCH(double, expected);
        QCOMPARE(AppSideRailDimens::stableContentWidth(window, maxWidth), expected);
    }

    void stableContentWidthReadsTheWindow()
    {
        QWidget window;
        auto *inner = new QWidget(&window);
        window.resize(1000, 600);
        // This overload finds the window from any widget inside it, and the window need not be
        // shown: 1000 − 200 = 800.
        QCOMPARE(AppSideRailDimens::stableContentWidth(inner), 800.0);
        QCOMPARE(AppSideRailDimens::stableContentWidth(inner, 700), 700.0);
        window.resize(899, 600);
        QCOMPARE(AppSideRailDimens::stableContentWidth(inner), 899.0);
    }

    void railBreakpoint()
    {
        QVERIFY(!AppSideRailDimens::showsRail(899));
        QVERIFY(AppSideRailDimens::showsRail(900));
    }

    void footerBreakpoint()
    {
        QVERIFY(!AppSideRailDimens::footerShowsDetails(79));
        QVERIFY(AppSideRailDimens::footerShowsDetails(80));
    }

    void collapseTabStraddlesThePaneBorder()
    {
        // Half of the 28 px lie on each side of the border: 64 − 14 = 50.
        QCOMPARE(AppSideRailDimens::collapseTabRect(64), QRectF(50, 32, 28, 28));
        QCOMPARE(AppSideRailDimens::collapseTabRect(200), QRectF(186, 32, 28, 28));
    }

    void windowWidthOverrideAndWatcher()
    {
        QWidget window;
        window.resize(1200, 700);
        auto *container = new QWidget(&window);
        auto *inner = new QWidget(container);
        QList<double> seen;
        new WindowWidthWatcher(inner, [&](double width) { seen << width; });
        // Showing the window at its unchanged width reports nothing, which is why the list begins
        // with 800 and not with 1200.
        window.show();
        QCOMPARE(windowWidthOf(inner), 1200.0);

        window.resize(800, 700);
        QCOMPARE(seen, QList<double>({800}));

        // The override covers the container and what is inside it: inner now reads 599 while the
        // window itself still reads 800. The watcher reports the new value at once.
        setWindowWidthOverride(container, 599);
        QCOMPARE(windowWidthOf(inner), 599.0);
        QCOMPARE(windowWidthOf(&window), 800.0);
        QCOMPARE(seen, QList<double>({800, 599}));

        // The override stands in for the window: resizing the window changes nothing inside.
        window.resize(1000, 700);
        QCOMPARE(seen, QList<double>({800, 599}));

        // Dropping the override reports the 1000 px that the window had reached in the meantime.
        setWindowWidthOverride(container, std::nullopt);
        QCOMPARE(seen, QList<double>({800, 599, 1000}));
    }

    void watcherFollowsTheWidgetToAnotherWindow()
    {
        QWidget first;
        first.resize(700, 400);
        QWidget second;
        second.resize(1300, 400);
        auto *inner = new QWidget(&first);
        QList<double> seen;
        new WindowWidthWatcher(inner, [&](double width) { seen << width; });
        first.show();
        second.show();

        // The watcher has to let go of the first window and follow the second. Resizing the first
        // to 750 below would add an entry if it were still being watched.
        inner->setParent(&second);
        // setParent() hides a widget, so it has to be shown again.
        inner->show();
        QCOMPARE(seen, QList<double>({1300}));
        second.resize(1400, 400);
        QCOMPARE(seen, QList<double>({1300, 1400}));
        first.resize(750, 400);
        QCOMPARE(seen, QList<double>({1300, 1400}));
    }
};

QTEST_MAIN(SideRailDimensTest)
#include "tst_side_rail_dimens.moc"
