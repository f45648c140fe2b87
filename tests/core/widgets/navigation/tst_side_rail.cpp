/*
 * Puts a navigation rail into a shown window and checks its widths, opacities, tooltips,
 * selection, badges, collapse tab and footer. RailStage builds the window and the rail, and
 * verifyFollowsProgress compares the rail's parts with what AppSideRailDimens yields for the
 * current expand progress. The rail reports clicks through signals and changes neither selection
 * nor expansion by itself, so the tests play the owner and pass both back in. Tests that depend on
 * motion set the reduced-motion override before they toggle or click, and cleanup() drops it,
 * since it outlives the stage.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/buttons/hover_reset.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/navigation/nav_icon.h"
#include "core/widgets/navigation/side_rail.h"
#include "core/widgets/navigation/side_rail_count_badge.h"
#include "core/widgets/navigation/side_rail_dimens.h"
#include "core/widgets/navigation/side_rail_style.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace vardek;

namespace {

// Nine entries: indices 0 to 7 form the scrolling list and index 8, Settings, is the pinned one.
// The tests address items by these numbers, so adding or moving an entry shifts the expected 4, 7
// and 8.
QList<AppSideRailDestination> adminDestinations()
{
    return {{RailIconKind::dashboard, "Overview"},    {RailIconKind::book, "Courses"},
            {RailIconKind::quiz, "Question library"}, {RailIconKind::people, "Users"},
            {RailIconKind::devices, "Devices"},       {RailIconKind::shapes, "Categories"},
            {RailIconKind::chart, "Reports"},         {RailIconKind::audit, "Audit log"},
            {RailIconKind::settings, "Settings"}};
}

// The unread count only reaches Alerts at index 3. Two calls with different counts therefore
// describe the same icons and labels, which the tests for updates in place rely on.
QList<AppSideRailDestination> studentDestinations(int unread = 0)
{
    return {{RailIconKind::home, "Home"},
            {RailIconKind::explore, "Explore"},
            {RailIconKind::play, "My learning"},
            {RailIconKind::bell, "Alerts", unread},
            {RailIconKind::person, "Account"}};
}

// A shown window holding a rail, as a shell holds it.
struct RailStage {
    // The rail gets its destinations, state and body before the window is shown, so the stage
    // starts at rest in the requested state, whatever the motion setting is.
    // firstBuildStandsAtItsTarget checks exactly this.
    explicit RailStage(bool expanded = true, QList<AppSideRailDestination> destinations = studentDestinations())
    {
        window.resize(1000, 700);
        // The window is the parent and deletes the rail, so no test deletes it.
        rail = new AppSideRail(&window);
        rail->setDestinations(destinations);
        rail->setExpanded(expanded);
        // A body is required: verifyFollowsProgress reads body()->parentWidget() without a null
        // check.
        rail->setBody(new QLabel(QStringLiteral("Page")));
        // No layout manages the rail, so it has to be given the window's 1000 × 700 px by hand.
        rail->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // The move goes to the window rather than to the widget, so the point has to be mapped from
    // widget to window coordinates first.
    void pointerAt(QWidget *widget, QPoint point) { QTest::mouseMove(&window, widget->mapTo(&window, point)); }
    // This point is inside the 1000 × 700 px window but right of the expanded pane (200 px) and of
    // the collapse tab, which ends at 214, so it hovers no part of the rail's pane.
    void pointerAway() { QTest::mouseMove(&window, QPoint(900, 650)); }
    // Keeps the event loop running until the width stands still, for at most 2000 ms. Without
    // events the animation would not advance.
    void waitForToggle() { QTRY_VERIFY_WITH_TIMEOUT(!rail->isAnimating(), 2000); }

    QWidget window;
    AppSideRail *rail = nullptr;
};

// The rail's parts follow its expand progress t.
void verifyFollowsProgress(const AppSideRail &rail)
{
    // No event loop runs in this function, so t belongs to one frame and all expected values below
    // can be derived from it.
    const double t = rail.expandProgress();
    const double o = AppSideRailDimens::labelOpacity(t);
    // The pane stands on whole pixels while the curve does not: at t = 0.42 the curve gives 121.12
    // and the pane must be 121 wide.
    QCOMPARE(rail.paneWidth(), qRound(AppSideRailDimens::paneWidth(t)));
    QCOMPARE(rail.body()->parentWidget()->x(), rail.paneWidth());
    QCOMPARE(rail.labelOpacity(), o);
    // The absolute tolerance matters near 0, where both opacities arrive in turn: the relative
    // comparison that QCOMPARE applies to doubles leaves almost no slack there.
    QVERIFY(qAbs(rail.brandHeader()->logoOpacity() - o) < 1e-6);
    QVERIFY(qAbs(rail.brandHeader()->markOpacity() - (1 - o)) < 1e-6);
    // The tab is 28 px wide, so 14 px less than the pane width centres it on the pane's border: x
    // = 186 at 200 px, x = 50 at 64 px.
    QCOMPARE(rail.collapseTab()->pos(), QPoint(rail.paneWidth() - 14, 32));
    for (const RailItem *item : rail.items()) {
        QCOMPARE(item->labelOpacity(), o);
        // Comparing two booleans checks both directions: a tooltip must be there while the labels
        // are faint and must be gone once they can be read.
        QCOMPARE(item->toolTip().isEmpty(), !AppSideRailDimens::showsTooltip(o));
    }
}

} // namespace

// Tests that need a rail build their own stage, so no rail state passes from one to the next.
class SideRailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function, also after a failed one. Without it, a test
    // that sets no override would inherit the one from the test before it.
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    void firstBuildStandsAtItsTarget()
    {
        RailStage stage(false);
        QCOMPARE(stage.rail->expandProgress(), 0.0);
        QCOMPARE(stage.rail->paneWidth(), 64);
        QVERIFY(!stage.rail->isAnimating());
        verifyFollowsProgress(*stage.rail);
    }

    void expandAndCollapseAnimate()
    {
        // The explicit false forces animation on, so the result does not depend on the setting of
        // the machine that runs the test.
        setShouldReduceMotion(false);
        RailStage stage(true);
        QCOMPARE(stage.rail->paneWidth(), 200);
        verifyFollowsProgress(*stage.rail);

        stage.rail->setExpanded(false);
        QVERIFY(stage.rail->isAnimating());
        // Width, labels, brand images and tooltips follow t on every frame of the run.
        for (int frame = 0; frame < 12 && stage.rail->isAnimating(); ++frame) {
            // The next frame: t has moved on, or the run is over.
            const double before = stage.rail->expandProgress();
            QTRY_VERIFY(!stage.rail->isAnimating() || stage.rail->expandProgress() != before);
            verifyFollowsProgress(*stage.rail);
        }
        // The loop above ends after at most 12 frames, so part of the run may still lie ahead. The
        // end values only hold once it is over.
        stage.waitForToggle();
        QCOMPARE(stage.rail->expandProgress(), 0.0);
        QCOMPARE(stage.rail->paneWidth(), 64);
        verifyFollowsProgress(*stage.rail);
    }

    void reversingMidwayStartsFromWhereTheWidthStands()
    {
        setShouldReduceMotion(false);
        RailStage stage(true);
        stage.rail->setExpanded(false);
        // Waits for the first frame that leaves 1.0, so that the reversal below really begins
        // between the two ends.
        QTRY_VERIFY(stage.rail->expandProgress() < 1.0);
        QVERIFY(stage.rail->isAnimating());
        const double t = stage.rail->expandProgress();
        const int width = stage.rail->paneWidth();
        QVERIFY2(t > 0 && t < 1, qPrintable(QString::number(t)));

        stage.rail->setExpanded(true);
        // Reversing must continue from the current t instead of restarting at 0 or 1. If the run
        // stood at t = 0.75, the pane would be 64 + 136 × 0.75 = 166 px wide and would have to be
        // 166 px right after the call too.
        QCOMPARE(stage.rail->expandProgress(), t);
        QCOMPARE(stage.rail->paneWidth(), width);
        // Holds the last width seen. The loop allows equal values, because the run may end without
        // another change of the rounded width.
        int previous = width;
        while (stage.rail->isAnimating()) {
            // The next frame: the width has moved, or the run is over.
            QTRY_VERIFY(!stage.rail->isAnimating() || stage.rail->paneWidth() != previous);
            // Back towards 200 without a jump down.
            QVERIFY(stage.rail->paneWidth() >= previous);
            previous = stage.rail->paneWidth();
        }
        QCOMPARE(stage.rail->paneWidth(), 200);
    }

    void reducedMotionTogglesAtOnceAndTapsDoNotAnimate()
    {
        setShouldReduceMotion(true);
        RailStage stage(true);
        // No event loop runs between this call and the checks, so the rail has to reach its
        // collapsed state within setExpanded itself.
        stage.rail->setExpanded(false);
        QVERIFY(!stage.rail->isAnimating());
        QCOMPARE(stage.rail->paneWidth(), 64);
        verifyFollowsProgress(*stage.rail);
        QCOMPARE(stage.rail->brandHeader()->markOpacity(), 1.0);

        QSignalSpy selected(stage.rail, &AppSideRail::destinationSelected);
        RailItem *explore = stage.rail->items()[1];
        QTest::mouseClick(explore, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].toInt(), 1);
        // Gives a tap animation the chance to start, if one had been queued by the click. Checking
        // tapProgress directly after the click would prove nothing.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(explore->tapProgress(), 0.0);
    }

    void tapPlaysTheIconAndReportsTheIndex()
    {
        setShouldReduceMotion(false);
        RailStage stage(true);
        QSignalSpy selected(stage.rail, &AppSideRail::destinationSelected);
        RailItem *alerts = stage.rail->items()[3];
        QTest::mouseClick(alerts, Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].toInt(), 3);
        // The rail owns no selection: the shell passes it back.
        QCOMPARE(stage.rail->selectedIndex(), 0);
        // The icon moves with the event loop, hence the polling. The upper bound below then shows
        // that it is still playing and did not jump straight to its end.
        QTRY_VERIFY_WITH_TIMEOUT(alerts->tapProgress() > 0, 500);
        QVERIFY(alerts->tapProgress() < 1);
        // Only the tapped item's icon runs.
        QCOMPARE(stage.rail->items()[0]->tapProgress(), 0.0);
    }

    void pressOutsideReleaseIsNoTap()
    {
        RailStage stage(true);
        QSignalSpy selected(stage.rail, &AppSideRail::destinationSelected);
        RailItem *item = stage.rail->items()[1];
        QTest::mousePress(item, Qt::LeftButton, {}, QPoint(20, 20));
        // The release goes to the item that was pressed, as it does when the pointer is dragged
        // off a held button, but at a point below the item. No signal may follow.
        QTest::mouseRelease(item, Qt::LeftButton, {}, QPoint(20, 60));
        QCOMPARE(selected.size(), 0);
    }

    void lastDestinationIsPinnedBelowADivider()
    {
        RailStage stage(true, adminDestinations());
        const QList<RailItem *> items = stage.rail->items();
        // items() includes the pinned destination as its last entry, so list indices and
        // destination indices agree.
        QCOMPARE(items.size(), 9);
        RailItem *pinned = items.last();
        QCOMPARE(pinned->destination().label, QStringLiteral("Settings"));
        // The list items share a scrolling parent; the pinned one does not.
        QVERIFY(pinned->parentWidget() != items.first()->parentWidget());
        // The two items have different parents, so their own y() values cannot be compared. Both
        // are mapped to the window first.
        QVERIFY(pinned->mapTo(&stage.window, QPoint()).y() > items[7]->mapTo(&stage.window, QPoint()).y());

        stage.rail->setSelectedIndex(8);
        QVERIFY(pinned->isSelected());
        for (int i = 0; i < 8; ++i) {
            QVERIFY(!items[i]->isSelected());
        }
        QSignalSpy selected(stage.rail, &AppSideRail::destinationSelected);
        QTest::mouseClick(pinned, Qt::LeftButton, {}, QPoint(20, 20));
        // value(0) yields a default for an absent entry, so a signal that was not sent reads as 0
        // and fails the comparison with 8 instead of indexing out of range.
        QCOMPARE(selected.value(0).value(0).toInt(), 8);
    }

    void groupStartsAddSpaceAboveListItems()
    {
        RailStage stage(true, adminDestinations());
        // Distance from the bottom of the previous item to the top of this one. It needs an index
        // from 1 to 7: item 0 has no predecessor, and the pinned item 8 has another parent, so its
        // y() counts from elsewhere.
        auto gapAbove = [&](int index) {
            const QList<RailItem *> items = stage.rail->items();
            return items[index]->y() - (items[index - 1]->y() + items[index - 1]->height());
        };
        QCOMPARE(gapAbove(4), 2);

        stage.rail->setGroupStarts({4});
        // Layouts are recalculated through posted events, so they have to run before positions are
        // measured.
        QCoreApplication::processEvents();
        // The ordinary 2 px between items stay, and a group start adds 16 px on top of them. Item
        // 5 keeps its 2 px, so the extra space applies to the named index alone.
        QCOMPARE(gapAbove(4), 2 + 16);
        QCOMPARE(gapAbove(5), 2);

        // The pinned destination is not in the list: its index changes nothing.
        const int pinnedTop = stage.rail->items().last()->mapTo(&stage.window, QPoint()).y();
        stage.rail->setGroupStarts({4, 8});
        QCoreApplication::processEvents();
        QCOMPARE(gapAbove(4), 2 + 16);
        QCOMPARE(stage.rail->items().last()->mapTo(&stage.window, QPoint()).y(), pinnedTop);
    }

    void badgeShowsCountsOfOneOrMore()
    {
        RailStage stage(true, studentDestinations(0));
        // This pointer is used through both updates below, which is only valid because the rail
        // keeps the item objects when the destinations stay the same.
        RailItem *alerts = stage.rail->items()[3];
        QVERIFY(!alerts->badge()->isVisible());

        stage.rail->setDestinations(studentDestinations(3));
        QCOMPARE(stage.rail->items()[3], alerts); // updated in place
        QVERIFY(alerts->badge()->isVisible());
        QCOMPARE(alerts->badge()->text(), QStringLiteral("3"));
        // On the icon's top end.
        const QRect icon = alerts->icon()->geometry();
        QVERIFY(alerts->badge()->geometry().intersects(icon));
        // Overlapping the icon and starting above its top edge, taken together, place the badge
        // across that edge.
        QVERIFY(alerts->badge()->geometry().top() < icon.top());

        stage.rail->setDestinations(studentDestinations(0));
        QVERIFY(!alerts->badge()->isVisible());
    }

    void countBadgeText_data()
    {
        // The rows stand at the limits: 0 has no text, 999 is the last number shown in full and
        // 1000 is the first that is cut to 999+.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("999") << 999 << QStringLiteral("999");
        QTest::newRow("1000") << 1000 << QStringLiteral("999+");
    }

    void countBadgeText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        // The namespace is needed: inside the class the plain name would find this slot, not the
        // function under test.
        QCOMPARE(vardek::countBadgeText(count), text);
    }

    void tooltipsOnlyWhileLabelsAreFaint()
    {
        // Collapsed, the labels have opacity 0, which is within the range up to 0.85 that asks for
        // tooltips.
        RailStage stage(false);
        for (const RailItem *item : stage.rail->items()) {
            QCOMPARE(item->toolTip(), item->destination().label);
        }
        QCOMPARE(stage.rail->collapseTab()->toolTip(), QStringLiteral("Expand sidebar"));

        // With reduced motion the rail expands within the call, so the tooltips can be checked
        // without waiting. The tab keeps a tooltip in both states, naming what a click would ask
        // for.
        setShouldReduceMotion(true);
        stage.rail->setExpanded(true);
        for (const RailItem *item : stage.rail->items()) {
            QVERIFY(item->toolTip().isEmpty());
        }
        QCOMPARE(stage.rail->collapseTab()->toolTip(), QStringLiteral("Collapse sidebar"));
    }

    void collapseTabAsksTheOwner()
    {
        RailStage stage(true);
        QSignalSpy toggle(stage.rail, &AppSideRail::toggleExpandedRequested);
        // (14, 14) is the centre of the 28 × 28 px tab.
        QTest::mouseClick(stage.rail->collapseTab(), Qt::LeftButton, {}, QPoint(14, 14));
        QCOMPARE(toggle.size(), 1);
        // The preference belongs to the shell: nothing changes until it says so.
        QVERIFY(stage.rail->isExpanded());
        QCOMPARE(stage.rail->paneWidth(), 200);
        QVERIFY(stage.rail->collapseTab()->isVisible());
        // With the pane at 200 px the tab covers x from 186 to 213 and y from 32 to 59, so (200,
        // 46) is its middle, right on the pane's border.
        QVERIFY(stage.rail->collapseTab()->geometry().contains(QPoint(200, 46)));
    }

    void selectionLookAndMarker()
    {
        RailStage stage(true);
        RailItem *home = stage.rail->items()[0];
        stage.rail->setSelectedIndex(0);
        const AppColorScheme scheme = AppTheme::colorScheme();
        QCOMPARE(home->icon()->color(), scheme.primary);
        QVERIFY(home->icon()->selected());
        QCOMPARE(stage.rail->items()[1]->icon()->color(), scheme.onSurfaceVariant);

        const QImage image = home->grab().toImage();
        // The 2 px marker at the left edge, 10 px from top and bottom.
        QCOMPARE(image.pixelColor(0, 20), scheme.primary);
        // y = 5 lies above the marker, which starts 10 px down, so the primary colour must not
        // reach it.
        QVERIFY(image.pixelColor(0, 5) != scheme.primary);
        // The selected box is on-surface at 6 % over what lies below it.
        const QColor under = stage.rail->items()[1]->grab().toImage().pixelColor(45, 36);
        const QColor expected = AppColorMath::alphaBlend(railItemLook(true, false).background, under);
        const QColor actual = image.pixelColor(45, 36);
        // Blending rounds to whole channel values, so each compared channel may be off by 1.
        QVERIFY2(qAbs(actual.red() - expected.red()) <= 1 && qAbs(actual.blue() - expected.blue()) <= 1,
                 qPrintable(actual.name() + " " + expected.name()));
        // Guards the comparison above: with a tolerance, it could pass for two nearly equal
        // colours even if no box had been drawn.
        QVERIFY(actual != under);
    }

    void hoverHighlightsAndIsClearedWhenAPageCoversTheShell()
    {
        RailStage stage(true);
        RailItem *explore = stage.rail->items()[1];
        // Moving away first makes the next move a real entry into the item, and the second move
        // inside it is a change of position, not a repeat of the same point.
        stage.pointerAway();
        stage.pointerAt(explore, QPoint(100, 20));
        stage.pointerAt(explore, QPoint(104, 22));
        QTRY_VERIFY(explore->isHovered());
        QCOMPARE(explore->icon()->color(), AppTheme::colorScheme().onSurface);

        // Another page is pushed over the shell.
        QWidget page;
        // The pointer has not moved, so no leave event can end the hover. pageChanged has to clear
        // it, and does so before it returns, as no events run before the check.
        HoverReset::pageChanged(&page);
        QVERIFY(!explore->isHovered());
        QCOMPARE(explore->icon()->color(), AppTheme::colorScheme().onSurfaceVariant);

        stage.pointerAway();
        QVERIFY(!explore->isHovered());
    }

    void collapseTabFillFollowsHover()
    {
        // Makes the fill jump between 0 and 1, so its end values can be compared as soon as the
        // hover state has changed.
        setShouldReduceMotion(true);
        RailStage stage(true);
        EdgeCollapseTab *tab = stage.rail->collapseTab();
        stage.pointerAway();
        stage.pointerAt(tab, QPoint(14, 14));
        stage.pointerAt(tab, QPoint(16, 14));
        QTRY_VERIFY(tab->isHovered());
        QCOMPARE(tab->hoverFill(), 1.0);
        stage.pointerAway();
        QTRY_VERIFY(!tab->isHovered());
        QCOMPARE(tab->hoverFill(), 0.0);
    }

    void footerSwitchesAtEightyPixels()
    {
        AppRailIdentityFooter footer(QStringLiteral("Ada Brennan"), QStringLiteral("ada@example.org"),
                                     QStringLiteral("A"));
        footer.show();
        // Asks for the height at the very width it is about to get, as a layout does with
        // height-for-width widgets.
        footer.resize(79, footer.heightForWidth(79));
        QVERIFY(!footer.showsDetails());
        // 44 px: the 28 px avatar with 8 px above and below. Its left edge below is 51 / 2 = 25,
        // as integer division drops the half pixel.
        QCOMPARE(footer.heightForWidth(79), 8 + 28 + 8);
        // The avatar alone, centred.
        QCOMPARE(footer.avatar()->geometry(), QRect((79 - 28) / 2, 8, 28, 28));

        footer.resize(80, footer.heightForWidth(80));
        QVERIFY(footer.showsDetails());
        QCOMPARE(footer.avatar()->x(), 4);
        // Only a lower bound, because the height of the text lines depends on the font.
        QVERIFY(footer.heightForWidth(80) >= 4 + 28 + 8);
    }

    void footerInitial_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initial");
        // The first name comes before the address, and the address before the question mark. The
        // letter keeps its case: "ada" gives "a".
        QTest::newRow("first name") << "ada" << "x@example.org" << "a";
        QTest::newRow("no first name") << "" << "x@example.org" << "x";
        QTest::newRow("neither") << "" << "" << "?";
    }

    void footerInitial()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, email);
        QFETCH(QString, initial);
        QCOMPARE(AppRailIdentityFooter::avatarLabelFor(firstName, email), initial);
    }

    void footerInTheRailFollowsThePaneWidth()
    {
        setShouldReduceMotion(true);
        RailStage stage(true, adminDestinations());
        auto *footer = new AppRailIdentityFooter(QStringLiteral("Ada Brennan"), QStringLiteral("ada@example.org"),
                                                 QStringLiteral("A"));
        stage.rail->setFooter(footer);
        QCoreApplication::processEvents();
        // The footer is 16 px narrower than the pane: 184 px when expanded, above its limit of 80,
        // and 48 px when collapsed, where only the avatar is left.
        QCOMPARE(footer->width(), 200 - 16);
        QVERIFY(footer->showsDetails());
        // 12 px from the bottom of the pane.
        QCOMPARE(footer->mapTo(&stage.window, QPoint(0, footer->height())).y(), stage.window.height() - 12);

        stage.rail->setExpanded(false);
        QCoreApplication::processEvents();
        QCOMPARE(footer->width(), 64 - 16);
        QVERIFY(!footer->showsDetails());

        // The local pointer is not used after this call, since the rail has let go of the footer.
        stage.rail->setFooter(nullptr);
        QCOMPARE(stage.rail->footer(), nullptr);
    }

    void stateSurvivesUpdatesOfTheSameDestinations()
    {
        setShouldReduceMotion(false);
        RailStage stage(true);
        RailItem *explore = stage.rail->items()[1];
        QTest::mouseClick(explore, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(explore->tapProgress() > 0);
        stage.rail->setSelectedIndex(1);
        // Only the unread count differs from the destinations already set. The same pointer, the
        // running icon and the kept selection together show that the item was updated and not
        // rebuilt.
        stage.rail->setDestinations(studentDestinations(2));
        QCOMPARE(stage.rail->items()[1], explore);
        QVERIFY(explore->tapProgress() > 0);
        QVERIFY(explore->isSelected());
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The moc file is
// included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(SideRailTest)
#include "tst_side_rail.moc"
