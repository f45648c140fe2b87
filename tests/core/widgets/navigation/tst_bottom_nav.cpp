/*
 * Shows the bottom navigation bar in a real window and checks when its icons play, how its items
 * are coloured, laid out and badged, and what a tap reports. NavStage builds the window and the
 * bar from a studentBar() list; a test then hands a new list to setDestinations() and reads the
 * result off the items. The play counters in that list are the trigger, so a test starts an
 * animation by changing a number. Reduced motion is a setting shared by the tests, which is why it
 * is set around each of them.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/navigation/bottom_nav.h"
#include "core/widgets/navigation/bottom_nav_style.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/navigation/nav_icon.h"
#include "core/widgets/navigation/side_rail_count_badge.h"

#include <QSignalSpy>
#include <QTest>

using namespace vardek;

namespace {

// plays is read at indexes 0 to 4, so a caller must pass at least five counters, in the order of
// the destinations below.
QList<AppBottomNavDestination> studentBar(int unread = 0, QList<int> plays = {0, 0, 0, 0, 0})
{
    return {{RailIconKind::home, "Home", 0, plays[0]},
            {RailIconKind::explore, "Explore", 0, plays[1]},
            {RailIconKind::play, "Learning", 0, plays[2]},
            {RailIconKind::bell, "Alerts", unread, plays[3]},
            {RailIconKind::person, "Account", 0, plays[4]}};
}

struct NavStage {
    explicit NavStage(QList<AppBottomNavDestination> destinations = studentBar(), int selected = 0, int width = 400)
    {
        // The bar is a child of the window, so the window deletes it; nav must not be deleted by
        // hand or used once the stage is gone.
        nav = new AppBottomNav(&window);
        nav->setDestinations(destinations);
        nav->setSelectedIndex(selected);
        window.resize(width, 200);
        // No layout manages the bar, so it gets its geometry by hand, with the height taken from
        // its own size hint.
        nav->setGeometry(0, 100, width, nav->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    PressAnimatedRailIcon *icon(int index) const { return nav->items()[index]->icon(); }

    QWidget window;
    AppBottomNav *nav = nullptr;
};

} // namespace

class BottomNavTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and data row, so a test that wants reduced
    // motion sets it itself before building its stage.
    void init() { setShouldReduceMotion(false); }
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    void playRule_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("plays");
        QTest::newRow("3 to 4") << 3 << 4 << true;
        QTest::newRow("4 again") << 4 << 4 << false;
        QTest::newRow("to 0") << 4 << 0 << false;
        QTest::newRow("0 to 1") << 0 << 1 << true;
        // The rule asks for a changed and positive counter, not for a larger one: 5 to 2 plays,
        // while 4 to 0 does not.
        QTest::newRow("down to a positive value") << 5 << 2 << true;
    }

    void playRule()
    {
        QFETCH(int, previous);
        QFETCH(int, next);
        QFETCH(bool, plays);
        QCOMPARE(railIconPlaysOnUpdate(previous, next), plays);
    }

    void playsOnCreation_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("playCount");
        QTest::addColumn<bool>("plays");
        QTest::newRow("selected, pressed before") << true << 2 << true;
        QTest::newRow("selected, never pressed") << true << 0 << false;
        QTest::newRow("not selected") << false << 2 << false;
    }

    // An icon that comes into view already selected (the window narrowed from rail to bar) plays
    // once after its first frame.
    void playsOnCreation()
    {
        QFETCH(bool, selected);
        QFETCH(int, playCount);
        QFETCH(bool, plays);
        QCOMPARE(railIconPlaysOnCreation(selected, playCount), plays);

        QList<int> counts{0, 0, playCount, 0, 0};
        // In the unselected row item 0 holds the selection, so icon 2 has been pressed before and
        // still has to stay at rest.
        NavStage stage(studentBar(0, counts), selected ? 2 : 0);
        if (plays) {
            QTRY_VERIFY(stage.icon(2)->progress() > 0);
        } else {
            // No change is expected, so there is nothing to wait for; running the queued events
            // gives a deferred start the chance to show up.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY(!stage.icon(2)->isPlaying());
            QCOMPARE(stage.icon(2)->progress(), 0.0);
        }
        QCOMPARE(stage.icon(0)->progress(), 0.0);
    }

    void playCountChangesPlayOnce()
    {
        // Explore has counter 3 but is not selected, so creating the bar does not play it and the
        // step to 4 is the first trigger.
        NavStage stage(studentBar(0, {0, 3, 0, 0, 0}));
        PressAnimatedRailIcon *explore = stage.icon(1);
        QCOMPARE(explore->progress(), 0.0);

        stage.nav->setDestinations(studentBar(0, {0, 4, 0, 0, 0}));
        QVERIFY(explore->isPlaying());
        QTRY_VERIFY(explore->progress() > 0);
        const double during = explore->progress();

        // Rebuilt with 4 again, or with 0: the run goes on, it does not start over.
        stage.nav->setDestinations(studentBar(0, {0, 4, 0, 0, 0}));
        stage.nav->setDestinations(studentBar(0, {0, 0, 0, 0, 0}));
        QTRY_VERIFY(explore->progress() > during);

        // The end pose stays until the next play.
        QTRY_VERIFY_WITH_TIMEOUT(!explore->isPlaying(), 2000);
        QCOMPARE(explore->progress(), 1.0);
        stage.nav->setDestinations(studentBar(0, {0, 0, 0, 0, 0}));
        QCOMPARE(explore->progress(), 1.0);
    }

    void reducedMotionDoesNotPlay()
    {
        setShouldReduceMotion(true);
        // Both ways to start are covered: icon 0 is selected with counter 1 and would play on
        // creation, icon 1 goes from 0 to 1 and would play on the update.
        NavStage stage(studentBar(0, {1, 0, 0, 0, 0}), 0);
        stage.nav->setDestinations(studentBar(0, {1, 1, 0, 0, 0}));
        QVERIFY(!stage.icon(1)->isPlaying());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(stage.icon(0)->progress(), 0.0);
        QCOMPARE(stage.icon(1)->progress(), 0.0);
    }

    void iconOffScreenDoesNotPlay()
    {
        NavStage stage;
        stage.nav->hide();
        // Going from 0 to 1 starts a run on a visible bar, so hiding it is what prevents the run
        // here.
        stage.nav->setDestinations(studentBar(0, {0, 1, 0, 0, 0}));
        QVERIFY(!stage.icon(1)->isPlaying());
    }

    void selectionColoursAndTaps()
    {
        NavStage stage(studentBar(), 2);
        const AppColorScheme scheme = AppTheme::colorScheme();
        for (BottomNavItem *item : stage.nav->items()) {
            const bool selected = item->index() == 2;
            QCOMPARE(item->isSelected(), selected);
            QCOMPARE(item->icon()->icon()->color(), selected ? scheme.primary : scheme.onSurfaceVariant);
            QCOMPARE(item->icon()->icon()->selected(), selected);
            QCOMPARE(bottomNavLabelStyle(selected, {}).weight(), selected ? 700 : 500);
            QCOMPARE(item->toolTip(), item->destination().label);
        }

        QSignalSpy selected(stage.nav, &AppBottomNav::destinationSelected);
        BottomNavItem *alerts = stage.nav->items()[3];
        QTest::mouseClick(alerts, Qt::LeftButton, {}, alerts->rect().center());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].toInt(), 3);
        // The owner keeps the selection.
        QCOMPARE(stage.nav->selectedIndex(), 2);
        QVERIFY(!alerts->isSelected());
    }

    void itemsShareTheWidthEqually()
    {
        NavStage stage(studentBar(), 0, 400);
        // The height is 60 px of item plus 1 px above it, which is why the items start at y = 1.
        // Five items in 400 px get 80 px each, so item 2 starts at x = 160.
        QCOMPARE(stage.nav->height(), 61);
        for (BottomNavItem *item : stage.nav->items()) {
            QCOMPARE(item->geometry(), QRect(item->index() * 80, 1, 80, 60));
            // The 28 × 24 icon box is centred in the item.
            const QRect box = item->icon()->iconBox().translated(item->icon()->pos());
            QCOMPARE(box.size(), QSize(28, 24));
            QCOMPARE(box.center().x(), item->rect().center().x());
        }
    }

    void badgeOverTheIconBoxCorner()
    {
        NavStage stage(studentBar(0));
        PressAnimatedRailIcon *alerts = stage.icon(3);
        QVERIFY(!alerts->badge()->isVisible());

        stage.nav->setDestinations(studentBar(3));
        QVERIFY(alerts->badge()->isVisible());
        QCOMPARE(alerts->badge()->text(), QStringLiteral("3"));
        const QRect box = alerts->iconBox();
        const QRect badge = alerts->badge()->geometry();
        QCOMPARE(badge.top(), box.top() - 5);
        QCOMPARE(badge.right(), box.right() + 8);
        // Not cut off by the icon widget.
        QVERIFY(alerts->rect().contains(badge));

        stage.nav->setDestinations(studentBar(1000));
        QVERIFY(alerts->rect().contains(alerts->badge()->geometry()));
        stage.nav->setDestinations(studentBar(0));
        QVERIFY(!alerts->badge()->isVisible());
    }

    void badgeRect()
    {
        // The badge ends 8 past the box and starts 5 above it: 10 + 28 + 8 = 46, less the width
        // 16, gives x = 30, and 20 - 5 gives y = 15. A wider badge grows to the left: below, 36 -
        // 30 = 6.
        QCOMPARE(bottomNavBadgeRect(QRectF(10, 20, 28, 24), QSizeF(16, 16)), QRectF(30, 15, 16, 16));
        QCOMPARE(bottomNavBadgeRect(QRectF(0, 5, 28, 24), QSizeF(30, 16)), QRectF(6, 0, 30, 16));
    }

    void longLabelEndsInAnEllipsis()
    {
        NavStage stage({{RailIconKind::home, "Home"}, {RailIconKind::chart, "Reports and statistics of the term"}}, 1,
                       160);
        BottomNavItem *item = stage.nav->items()[1];
        const QString shown = item->shownLabel();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // Item 1 is the selected one, so its text is measured in the selected style; the lighter
        // weight could give another width.
        const QFontMetricsF metrics(bottomNavLabelStyle(true, {}).font);
        QVERIFY(metrics.horizontalAdvance(shown) <= item->width() - 4);
        QCOMPARE(stage.nav->items()[0]->shownLabel(), QStringLiteral("Home"));
    }

    void pressOverlayWhileHeld()
    {
        NavStage stage;
        BottomNavItem *item = stage.nav->items()[1];
        // This point lies clear of the centred icon box, which starts 26 px in, so it shows the
        // background with and without the overlay.
        const QPoint corner(4, 4);
        const QColor rest = item->grab().toImage().pixelColor(corner);
        QTest::mousePress(item, Qt::LeftButton, {}, item->rect().center());
        QVERIFY(item->isPressed());
        const QColor pressed = item->grab().toImage().pixelColor(corner);
        const QColor expected = AppColorMath::alphaBlend(bottomNavPressOverlay(), rest);
        QVERIFY2(qAbs(pressed.red() - expected.red()) <= 1 && qAbs(pressed.green() - expected.green()) <= 1,
                 qPrintable(pressed.name() + " " + expected.name()));
        QTest::mouseRelease(item, Qt::LeftButton, {}, item->rect().center());
        QVERIFY(!item->isPressed());
    }

    void itemsKeepTheirStateAcrossUpdates()
    {
        NavStage stage;
        // The pointers are kept for comparison: an update has to reuse the item widgets, since a
        // new widget would lose a running animation.
        const QList<BottomNavItem *> before = stage.nav->items();
        stage.nav->setDestinations(studentBar(2, {0, 1, 0, 0, 0}));
        QCOMPARE(stage.nav->items(), before);
        QVERIFY(before[1]->icon()->isPlaying());

        // A shorter list removes the tail; a longer one adds items.
        stage.nav->setDestinations(studentBar().mid(0, 3));
        QCOMPARE(stage.nav->items().size(), 3);
        QCOMPARE(stage.nav->items()[1], before[1]);
        stage.nav->setDestinations(studentBar());
        QCOMPARE(stage.nav->items().size(), 5);
        // The items are laid out again when their number changes. QRect::right() is x + width - 1,
        // so the last one ends at 399 in a 400 px bar.
        QCOMPARE(stage.nav->items()[4]->geometry().right(), stage.nav->width() - 1);
    }
};

QTEST_MAIN(BottomNavTest)
#include "tst_bottom_nav.moc"
