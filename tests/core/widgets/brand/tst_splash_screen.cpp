// The splash page: the logo's width by page width, its entrance (once, never replayed), and
// reduced motion showing the logo at once.

#include "core/widgets/brand/brand_images.h"
#include "core/widgets/brand/splash_screen.h"
#include "core/widgets/base/motion.h"

#include <QEasingCurve>
#include <QImage>
#include <QTest>
#include <QVariantAnimation>

using namespace vardek;

namespace {

// Checks the logo's width and pose from tables, then real splash pages whose entrance animation is
// found as a child and moved with setCurrentTime, so no test waits for it to play. Showing a page
// starts its entrance, or puts it straight at the end under reduced motion. Tests that depend on
// motion force the setting before they build the page, and cleanup releases it after each test.
QVariantAnimation *entranceOf(SplashScreen &splash)
{
    return splash.findChild<QVariantAnimation *>();
}

// Whether any pixel of the page differs from its white surface.
bool showsSomething(SplashScreen &splash)
{
    const QImage image = splash.grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) != QColor(Qt::white)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class TestSplashScreen : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    void logoWidth_data()
    {
        QTest::addColumn<double>("pageWidth");
        QTest::addColumn<double>("expected");
        // The logo takes 70 % of the page's width, held between 260 and 480. A page of 400 gives
        // 280; 1000 would give 700 and is cut to 480; 300 would give 210 and is raised to 260.
        QTest::newRow("400 px") << 400.0 << 280.0;
        QTest::newRow("500 px") << 500.0 << 350.0;
        QTest::newRow("1000 px: the cap") << 1000.0 << 480.0;
        QTest::newRow("300 px: the floor") << 300.0 << 260.0;
        // This row and the next sit exactly where 70 % meets a limit, at about 371.4 and 685.7, so
        // the width must not jump there.
        QTest::newRow("where the floor stops mattering") << 260.0 / 0.7 << 260.0;
        QTest::newRow("where the cap starts") << 480.0 / 0.7 << 480.0;
    }

    void logoWidth()
    {
        QFETCH(double, pageWidth);
        QFETCH(double, expected);
        QCOMPARE(splashLogoWidth(pageWidth), expected);
    }

    void logoIsCentredAtItsWidth_data()
    {
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<double>("logoWidth");
        QTest::newRow("400") << 400 << 280.0;
        QTest::newRow("500") << 500 << 350.0;
        QTest::newRow("1000") << 1000 << 480.0;
    }

    void logoIsCentredAtItsWidth()
    {
        QFETCH(int, pageWidth);
        QFETCH(double, logoWidth);
        // With the entrance skipped, the logo is measured in its final state.
        setShouldReduceMotion(true);
        SplashScreen splash;
        splash.resize(pageWidth, 700);
        splash.show();
        BrandLogoHero *logo = splash.logo();
        // The page sets the logo by its height, worked back from the width: 280 wide is 280 × 360
        // / 2200 = 45.8 high.
        QCOMPARE(logo->logoHeight(), logoWidth * 360 / 2200);
        QCOMPARE(logo->logoRect().width(), logoWidth);
        // Widget positions are whole pixels and QRect::center rounds, so the centre may be off by
        // one.
        QVERIFY(qAbs(logo->geometry().center().x() - pageWidth / 2) <= 1);
        QVERIFY(qAbs(logo->geometry().center().y() - 350) <= 1);
    }

    void narrowPageKeepsTheSideInsetsAndScalesTheLogoDown()
    {
        SplashScreen splash;
        splash.resize(300, 500); // a 260 px logo in 220 px between the insets
        splash.show();
        // The insets of 40 on each side win over the floor of 260: 300 − 80 leaves 220, and the
        // logo shrinks to that.
        QCOMPARE(splash.logo()->geometry().left(), 40);
        QCOMPARE(splash.logo()->logoRect().width(), 220.0);
    }

    void pose_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("scale");
        QTest::newRow("start") << 0.0 << 0.0 << 0.96;
        // Opacity is 1 − 0.5³ = 0.875, and the scale covers the same share of its way from 0.96 to
        // 1: 0.96 + 0.04 × 0.875 = 0.995.
        QTest::newRow("half way: the ease-out curve is at 7/8") << 0.5 << 0.875 << 0.995;
        QTest::newRow("end") << 1.0 << 1.0 << 1.0;
    }

    void pose()
    {
        QFETCH(double, progress);
        QFETCH(double, opacity);
        QFETCH(double, scale);
        const SplashLogoPose pose = splashLogoPose(progress);
        QCOMPARE(pose.opacity, opacity);
        QCOMPARE(pose.scale, scale);
    }

    void entranceRunsOnceWhenShown()
    {
        setShouldReduceMotion(false);
        SplashScreen splash;
        splash.resize(500, 400);
        // Building and resizing the page do not start the entrance; the first show does.
        QVERIFY(!splash.entranceStarted());
        splash.show();
        QVERIFY(splash.entranceStarted());
        QVariantAnimation *entrance = entranceOf(splash);
        QCOMPARE(entrance->state(), QAbstractAnimation::Running);
        QCOMPARE(entrance->duration(), 520);
        QVERIFY(!showsSomething(splash)); // fully transparent at the start

        // Half of 520 ms, the half-way row of the pose table.
        entrance->setCurrentTime(260);
        QCOMPARE(splash.logoPose().opacity, 0.875);
        QVERIFY(showsSomething(splash));

        entrance->setCurrentTime(520);
        QCOMPARE(entrance->state(), QAbstractAnimation::Stopped);
        QCOMPARE(splash.entranceProgress(), 1.0);
    }

    void resizingOrRestylingNeverReplaysTheEntrance()
    {
        setShouldReduceMotion(false);
        SplashScreen splash;
        splash.resize(500, 400);
        splash.show();
        QVariantAnimation *entrance = entranceOf(splash);
        // Brings the entrance to its end first, so that any later running state could only be a
        // replay.
        entrance->setCurrentTime(520);

        splash.resize(900, 600);
        // A new font sends the page a change event, and hiding and showing it sends a second show
        // event. Neither may start the entrance again.
        splash.setFont(QFont(QStringLiteral("Inter"), 20));
        splash.hide();
        splash.show();
        QCOMPARE(entrance->state(), QAbstractAnimation::Stopped);
        QCOMPARE(splash.entranceProgress(), 1.0);
    }

    void reducedMotionShowsTheLogoFromTheFirstFrame()
    {
        setShouldReduceMotion(true);
        SplashScreen splash;
        splash.resize(500, 400);
        splash.show();
        // The animation object exists under reduced motion too, but it is not running and the
        // progress is already 1.
        QCOMPARE(entranceOf(splash)->state(), QAbstractAnimation::Stopped);
        QCOMPARE(splash.entranceProgress(), 1.0);
        QCOMPARE(splash.logoPose().opacity, 1.0);
        QCOMPARE(splash.logoPose().scale, 1.0);
        QVERIFY(showsSomething(splash));
    }

    void reducedMotionAskedMidwayJumpsToTheEndOnTheNextChange()
    {
        setShouldReduceMotion(false);
        SplashScreen splash;
        splash.resize(500, 400);
        splash.show();
        // 100 of 520 ms leaves the entrance well short of its end when the setting changes.
        entranceOf(splash)->setCurrentTime(100);
        QVERIFY(splash.entranceProgress() < 1.0);

        setShouldReduceMotion(true);
        // The resize is the change on which the page looks at the setting again. It then stops the
        // running animation and goes to the final pose, not on from where it was.
        splash.resize(600, 400);
        QCOMPARE(entranceOf(splash)->state(), QAbstractAnimation::Stopped);
        QCOMPARE(splash.entranceProgress(), 1.0);
    }
};

QTEST_MAIN(TestSplashScreen)
#include "tst_splash_screen.moc"
