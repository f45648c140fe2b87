// The hover-reset rules: no hover after the page under a resting pointer changed until the pointer
// moves more than 2 px, looks cleared at the first move outside a pressed view, nothing hovers in
// an inactive scope.

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/buttons/hover_reset.h"
#include "core/widgets/buttons/hover_scope.h"
#include "core/widgets/pointer_stage.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace vardek;
using vardek::test::PointerStage;

namespace {

// The empty action matters: without one the button would be disabled and could not show hover. The
// button has no parent yet; the caller puts it into a stage, layout or stack, which takes it over.
AppButton *newButton(const QString &label = QStringLiteral("Continue"))
{
    return new AppButton(label, AppButtonVariant::primary, [] {});
}

} // namespace

class HoverResetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hoverNeedsArmingAndReportsChanges()
    {
        QWidget view;
        // Driven by hand on a bare widget that is never shown, so no real pointer event can change
        // the counts.
        HoverReset reset(&view);
        QSignalSpy changed(&reset, &HoverReset::changed);

        // The request is remembered but has no effect until a pointer position has been seen, so
        // nothing is reported either.
        reset.setHoverResetHovered(true);
        QVERIFY(!reset.hovered());
        QCOMPARE(changed.count(), 0);

        // The first position arms the hover and makes the earlier request visible, for one report.
        // The next position changes nothing and so adds none.
        reset.noteHoverPointer(QPointF(10, 10));
        QVERIFY(reset.hoverArmed());
        QVERIFY(reset.hovered());
        QCOMPARE(changed.count(), 1);
        reset.noteHoverPointer(QPointF(12, 10));
        QCOMPARE(changed.count(), 1);

        reset.setHoverResetPressed(true);
        QVERIFY(reset.pressed());
        QCOMPARE(changed.count(), 2);
        // Hovered and pressed are dropped together and reported once, taking the count from 2 to
        // 3. Clearing again finds nothing to change and stays silent.
        reset.clearHoverReset();
        QVERIFY(!reset.hovered());
        QVERIFY(!reset.pressed());
        QCOMPARE(changed.count(), 3);
        reset.clearHoverReset();
        QCOMPARE(changed.count(), 3);
    }

    void suppressionHoldsWithinTwoPixelsOfTheFirstPositionSeen()
    {
        QWidget view;
        HoverReset reset(&view);
        reset.suppressHover();
        QVERIFY(reset.hoverSuppressed());
        // The first position after suppressHover() becomes the anchor from which later ones are
        // measured.
        reset.noteHoverPointer(QPointF(50, 50));
        QCOMPARE(reset.suppressAnchor(), std::optional<QPointF>(QPointF(50, 50)));
        reset.noteHoverPointer(QPointF(52, 50));
        // This is 2.8 px from the position before it but exactly 2 px from the anchor. Hover stays
        // off, which shows that the distance is taken from the anchor and not summed over the
        // steps.
        reset.noteHoverPointer(QPointF(50, 48));
        QVERIFY(!reset.hovered());
        // From (50, 50) this is 2 across and 1 down, √5 or about 2.24 px, and so the first
        // position past the limit. It ends the suppression and forgets the anchor in the same
        // step.
        reset.noteHoverPointer(QPointF(52, 51));
        QVERIFY(reset.hovered());
        QVERIFY(!reset.hoverSuppressed());
        QVERIFY(!reset.suppressAnchor());
    }

    // A dialog opens over a hovered button and closes again while the pointer rests: the button
    // shows no hover until the pointer moves more than 2 px.
    void afterADialogClosesHoverWaitsForAMoveOfMoreThanTwoPixels_data()
    {
        // The limit is a straight-line distance and must be exceeded, not just reached: (2, 0) is
        // exactly 2 and keeps hover off, (2, 1) is 2.2 and brings it back. Measured per axis, (2,
        // 1) would wrongly count as within the limit.
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("hovers");
        QTest::newRow("resting") << QPoint(0, 0) << false;
        QTest::newRow("1 px") << QPoint(1, 0) << false;
        QTest::newRow("exactly 2 px across") << QPoint(2, 0) << false;
        QTest::newRow("exactly 2 px up") << QPoint(0, -2) << false;
        QTest::newRow("1 px diagonally (1.4 px)") << QPoint(1, 1) << false;
        QTest::newRow("2 px and 1 px (2.2 px)") << QPoint(2, 1) << true;
        QTest::newRow("3 px") << QPoint(-3, 0) << true;
        QTest::newRow("2 px diagonally (2.8 px)") << QPoint(2, 2) << true;
    }

    void afterADialogClosesHoverWaitsForAMoveOfMoreThanTwoPixels()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, hovers);
        PointerStage stage;
        auto *button = stage.add(newButton());
        QVERIFY(stage.show());
        const QPoint resting = button->rect().center();
        PointerStage::pointerTo(button, resting);
        QVERIFY(button->hoverReset().hovered());

        QDialog dialog(&stage.window);
        // Placed away from the button, so the hover is lost because the dialog opens, not because
        // it covers the pointer.
        dialog.setGeometry(800, 600, 200, 100);
        // open() returns at once, whereas exec() would block the test here.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The pointer has not moved, so the opening dialog itself must clear the hover.
        QVERIFY(!button->hoverReset().hovered());
        QVERIFY(button->hoverReset().hoverSuppressed());
        dialog.close();
        QTRY_VERIFY(!dialog.isVisible());
        // Delivers what closing has left in the queue, so that no late event changes the state
        // during the moves below.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        // This position sets the anchor. Without it the moved position would be the first one seen
        // and become the anchor itself, and no row would hover.
        PointerStage::pointerTo(button, resting);
        QVERIFY(!button->hoverReset().hovered());
        PointerStage::pointerTo(button, resting + move);
        QCOMPARE(button->hoverReset().hovered(), hovers);
        // The drawn state has to agree with the flag, or the button could look hovered while its
        // hover is suppressed.
        QCOMPARE(button->visualState(), hovers ? AppButtonState::hovered : AppButtonState::rest);
    }

    void aPressedViewDraggedOutsideLosesItsLooksAtTheFirstMoveOutside_data()
    {
        QTest::addColumn<bool>("pressable");
        QTest::newRow("button") << false;
        QTest::newRow("pressable") << true;
    }

    void aPressedViewDraggedOutsideLosesItsLooksAtTheFirstMoveOutside()
    {
        QFETCH(bool, pressable);
        PointerStage stage;
        int taps = 0;
        QWidget *view = nullptr;
        // Both kinds of widget expose the same HoverReset, so the steps after this branch are
        // written once for the two of them.
        HoverReset *reset = nullptr;
        if (pressable) {
            auto *widget = stage.add(new AppPressable(new QLabel(QStringLiteral("A course card")), [&taps] { ++taps; }));
            view = widget;
            reset = &widget->hoverReset();
        } else {
            auto *widget = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [&taps] { ++taps; }));
            view = widget;
            reset = &widget->hoverReset();
        }
        QVERIFY(stage.show());
        PointerStage::pointerTo(view);
        QTest::mousePress(view, Qt::LeftButton, {}, view->rect().center());
        QVERIFY(reset->hovered());
        QVERIFY(reset->pressed());

        // Still inside: nothing changes.
        QTest::mouseMove(view, QPoint(2, 2));
        QVERIFY(reset->pressed());
        // The first move outside, button still down.
        QTest::mouseMove(view, QPoint(view->width() + 1, view->height() / 2));
        QVERIFY(!reset->pressed());
        QVERIFY(!reset->hovered());
        // Disarmed as well, so a hover request alone cannot bring the looks back before a new
        // pointer position is noted.
        QVERIFY(!reset->hoverArmed());

        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() + 1, view->height() / 2));
        QCOMPARE(taps, 0);
    }

    void theViewLosesItsLooksWhenThePointerLeaves()
    {
        PointerStage stage;
        auto *button = stage.add(newButton());
        QVERIFY(stage.show());
        PointerStage::pointerTo(button);
        QVERIFY(button->hoverReset().hovered());
        // Leaving without a press takes the hover away at once; no fade or timer is waited for.
        stage.pointerAway();
        QVERIFY(!button->hoverReset().hovered());
        QVERIFY(!button->hoverReset().pressed());
    }

    void aButtonInAnInactiveScopeNeverHovers()
    {
        PointerStage stage;
        auto *tab = stage.add(new QWidget);
        auto *layout = new QVBoxLayout(tab);
        auto *button = newButton();
        layout->addWidget(button);
        // The scope is set on the container, and the button inside takes it from there, as
        // HoverScope::of() confirms below.
        HoverScope::setActive(tab, false);
        QVERIFY(stage.show());
        QVERIFY(!HoverScope::of(button));

        // The points lie many pixels apart, so the 2 px limit cannot be what keeps the hover off;
        // the inactive scope must be.
        for (const QPoint point : {QPoint(10, 10), QPoint(30, 20), QPoint(60, 12), button->rect().center()}) {
            PointerStage::pointerTo(button, point);
            QVERIFY(!button->hoverReset().hovered());
        }

        HoverScope::setActive(tab, true);
        // Two positions are used because the first may merely set an anchor; the second is 10 px
        // further, well past the limit.
        PointerStage::pointerTo(button, QPoint(10, 10));
        PointerStage::pointerTo(button, QPoint(20, 10));
        QVERIFY(button->hoverReset().hovered());
    }

    void turningAScopeInactiveClearsTheViewsInside()
    {
        PointerStage stage;
        auto *tab = stage.add(new QWidget);
        auto *layout = new QVBoxLayout(tab);
        auto *inside = newButton();
        layout->addWidget(inside);
        // Next to the tab and not within it, to show that the change stops at the scope's edge.
        auto *outside = stage.add(newButton());
        QVERIFY(stage.show());
        PointerStage::pointerTo(inside);
        QVERIFY(inside->hoverReset().hovered());
        // Clears the hover with no pointer event and also suppresses it, so a resting pointer does
        // not bring it back when the scope becomes active again.
        HoverScope::setActive(tab, false);
        QVERIFY(!inside->hoverReset().hovered());
        QVERIFY(inside->hoverReset().hoverSuppressed());
        QVERIFY(!outside->hoverReset().hoverSuppressed());
    }

    void scopedStackPagesFollowTheCurrentPage()
    {
        QStackedWidget stack;
        auto *first = newButton();
        auto *second = newButton();
        stack.addWidget(first);
        stack.addWidget(second);
        // Called once; the scopes then follow the stack by themselves when its current page
        // changes below.
        hoverScopedChildren(&stack);
        QVERIFY(HoverScope::of(first));
        QVERIFY(!HoverScope::of(second));
        stack.setCurrentIndex(1);
        QVERIFY(!HoverScope::of(first));
        QVERIFY(HoverScope::of(second));

        const QList<QWidget *> pages{first, second};
        // This overload takes the active index instead of reading it from a stack. The stack still
        // shows its second page, so the first can be in an active scope just because 0 was passed.
        hoverScopedChildren(pages, 0);
        QVERIFY(HoverScope::of(first));
        QVERIFY(!HoverScope::of(second));
    }

    void aPageShownAgainUnderARestingPointerShowsNoHoverUntilItMoves()
    {
        PointerStage stage;
        auto *stack = stage.add(new QStackedWidget);
        auto *first = newButton(QStringLiteral("First page"));
        auto *second = newButton(QStringLiteral("Second page"));
        stack->addWidget(first);
        stack->addWidget(second);
        hoverScopedChildren(stack);
        QVERIFY(stage.show());

        const QPoint resting = first->rect().center();
        PointerStage::pointerTo(first, resting);
        QVERIFY(first->hoverReset().hovered());
        // The page with the hovered button is hidden and its scope turns inactive, so its hover is
        // gone before it is shown again.
        stack->setCurrentIndex(1);
        QVERIFY(!first->hoverReset().hovered());
        // Shown again under the resting pointer: it gets an enter event there.
        stack->setCurrentIndex(0);
        // The position under the resting pointer becomes the anchor and does not count as a move.
        PointerStage::pointerTo(first, resting);
        QVERIFY(!first->hoverReset().hovered());
        PointerStage::pointerTo(first, resting + QPoint(2, 0));
        QVERIFY(!first->hoverReset().hovered());
        // One pixel past the previous position but 3 px from the anchor, so small steps in one
        // direction do end the suppression.
        PointerStage::pointerTo(first, resting + QPoint(3, 0));
        QVERIFY(first->hoverReset().hovered());
    }

    void aPopupOpeningClearsTheViewsBelow()
    {
        PointerStage stage;
        auto *button = stage.add(newButton());
        QVERIFY(stage.show());
        PointerStage::pointerTo(button);
        QVERIFY(button->hoverReset().hovered());

        QMenu menu;
        menu.addAction(QStringLiteral("Rename"));
        // popup() returns at once, unlike exec(), and the place is well away from the button, so
        // the menu does not cover it.
        menu.popup(QPoint(900, 700));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // No dialog and no page change is involved here: a popup window opening is enough.
        QVERIFY(!button->hoverReset().hovered());
        QVERIFY(button->hoverReset().hoverSuppressed());
        menu.close();
    }

    void pageChangedSuppressesOnlyTheViewsOutsideTheNewPage()
    {
        PointerStage stage;
        auto *page = stage.add(new QWidget);
        auto *layout = new QVBoxLayout(page);
        auto *onPage = newButton();
        layout->addWidget(onPage);
        auto *below = stage.add(newButton());
        QVERIFY(stage.show());
        // The pointer rests on the button outside the page, the one that has a hover to lose.
        PointerStage::pointerTo(below);
        QVERIFY(below->hoverReset().hovered());

        // The new page is passed in so that its own views can be left out. They keep working at
        // once, while those elsewhere wait for a real move of the pointer.
        HoverReset::pageChanged(page);
        QVERIFY(!below->hoverReset().hovered());
        QVERIFY(below->hoverReset().hoverSuppressed());
        QVERIFY(!onPage->hoverReset().hoverSuppressed());
    }
};

QTEST_MAIN(HoverResetTest)
#include "tst_hover_reset.moc"
