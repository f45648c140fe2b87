// AppPressable and AppQuietLink: active only with an action, opacity by state, taps, cursor, and
// content that never takes the pointer.

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button_style.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/buttons/hover_reset.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pointer_stage.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>

using namespace vardek;
using vardek::test::PointerStage;

namespace {

// Records the presses that reach it (those its children leave).
class PressRecorder : public QWidget {
public:
    // Rises just when a child ignores the press, because Qt then passes the event on to the
    // parent.
    int presses = 0;

protected:
    // Does not call the base class, which would ignore the event and send it further up; here the
    // press ends and is counted once.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

} // namespace

class AppPressableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opacity changes are animated unless motion is reduced, so each test starts from the same
    // setting, whatever the one before it chose.
    void init() { setShouldReduceMotion(false); }
    void cleanupTestCase() { setShouldReduceMotion(std::nullopt); }

    // Pressed outranks hovered: with both set the result is 0.88, neither 0.94 nor a product of
    // the two. Inactive outranks both and stays at 1.0, so content without an action never looks
    // as if it answered.
    void opacity_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("rest") << true << false << false << 1.0;
        QTest::newRow("hovered") << true << false << true << 0.94;
        QTest::newRow("pressed") << true << true << false << 0.88;
        QTest::newRow("pressed and hovered") << true << true << true << 0.88;
        QTest::newRow("inactive, hovered") << false << false << true << 1.0;
        QTest::newRow("inactive, pressed") << false << true << true << 1.0;
    }

    void opacity()
    {
        QFETCH(bool, active);
        QFETCH(bool, pressed);
        QFETCH(bool, hovered);
        QFETCH(qreal, opacity);
        QCOMPARE(appPressableOpacity(active, pressed, hovered), opacity);
    }

    void enabledWithoutAnActionIsInactive()
    {
        // The stage places the recorder and the recorder's layout holds the pressable, so a press
        // ignored by the pressable has this widget as its next receiver.
        auto *parent = new PressRecorder;
        PointerStage stage;
        stage.add(parent);
        auto *layout = new QVBoxLayout(parent);
        // No action is given, which alone makes it inactive; the widget as such is not disabled.
        auto *pressable = new AppPressable(new QLabel(QStringLiteral("Course card")));
        layout->addWidget(pressable);
        QSignalSpy tapped(pressable, &AppPressable::tapped);
        QVERIFY(stage.show());

        QVERIFY(!pressable->isTapEnabled());
        QVERIFY(!pressable->isActive());
        QCOMPARE(pressable->cursor().shape(), Qt::ArrowCursor);
        PointerStage::pointerTo(pressable, QPoint(5, 5));
        // A second position well away from the first. Hover can wait for the pointer to move, so a
        // single position would not prove that it stays off for good.
        PointerStage::pointerTo(pressable, QPoint(20, 8));
        QVERIFY(!pressable->hoverReset().hovered());
        QTest::mousePress(pressable, Qt::LeftButton, {}, QPoint(20, 8));
        QVERIFY(!pressable->hoverReset().pressed());
        // An inactive press must not take the click cursor either, or it would stay until some
        // later release.
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::mouseRelease(pressable, Qt::LeftButton, {}, QPoint(20, 8));
        QCOMPARE(pressable->currentOpacity(), 1.0);
        QCOMPARE(tapped.count(), 0);
        // The press was left to the widget below.
        QCOMPARE(parent->presses, 1);
    }

    void anActiveOneDimsTapsAndHoldsTheClickCursor()
    {
        PointerStage stage;
        int taps = 0;
        auto *pressable = stage.add(new AppPressable(new QLabel(QStringLiteral("Course card")), [&taps] { ++taps; }));
        QSignalSpy tapped(pressable, &AppPressable::tapped);
        QVERIFY(stage.show());
        QVERIFY(pressable->isActive());
        QCOMPARE(pressable->cursor().shape(), Qt::PointingHandCursor);

        PointerStage::pointerTo(pressable, QPoint(10, 5));
        QVERIFY(pressable->hoverReset().hovered());
        // The opacity fades towards its target, so this waits; the hovered flag above is already
        // set when the move returns.
        QTRY_COMPARE_WITH_TIMEOUT(pressable->currentOpacity(), 0.94, 1000);

        QTest::mousePress(pressable, Qt::LeftButton, {}, QPoint(10, 5));
        QVERIFY(pressable->hoverReset().pressed());
        QVERIFY(QGuiApplication::overrideCursor());
        QTRY_COMPARE_WITH_TIMEOUT(pressable->currentOpacity(), 0.88, 1000);
        QTest::mouseRelease(pressable, Qt::LeftButton, {}, QPoint(10, 5));
        QVERIFY(!QGuiApplication::overrideCursor());
        // The callback and the signal report the same tap, once each.
        QCOMPARE(taps, 1);
        QCOMPARE(tapped.count(), 1);
        // After the release the pointer is still inside, so the fade goes back to the hovered
        // value and not to full opacity.
        QTRY_COMPARE_WITH_TIMEOUT(pressable->currentOpacity(), 0.94, 1000);

        stage.pointerAway();
        QTRY_COMPARE_WITH_TIMEOUT(pressable->currentOpacity(), 1.0, 1000);
        // Fully opaque content is drawn plainly again.
        QVERIFY(!pressable->content()->graphicsEffect());
    }

    void underReducedMotionTheOpacityChangesAtOnce()
    {
        setShouldReduceMotion(true);
        PointerStage stage;
        auto *pressable = stage.add(new AppPressable(new QLabel(QStringLiteral("Course card")), [] {}));
        QVERIFY(stage.show());
        QTest::mousePress(pressable, Qt::LeftButton, {}, QPoint(10, 5));
        // Compared straight after the press, without waiting: a fade would still be near 1.0 here.
        QCOMPARE(pressable->currentOpacity(), 0.88);
        QTest::mouseRelease(pressable, Qt::LeftButton, {}, QPoint(10, 5));
    }

    void theWholeAreaTakesThePointerNotTheContent()
    {
        PointerStage stage;
        auto *content = new QWidget;
        auto *contentLayout = new QVBoxLayout(content);
        // Leaves a 20 px band around the label, so that (3, 3) below is in the content but not in
        // the label.
        contentLayout->setContentsMargins(20, 20, 20, 20);
        auto *inner = new QLabel(QStringLiteral("Title"));
        contentLayout->addWidget(inner);
        auto *pressable = stage.add(new AppPressable(content, [] {}));
        QVERIFY(stage.show());
        // Positions are mapped after show(), when the layout has placed the widgets.
        const QPoint overInner = inner->mapTo(&stage.window, inner->rect().center());
        // childAt() passes over widgets that are transparent for the mouse. It would return the
        // label or the content if either of them still took the pointer.
        QCOMPARE(stage.window.childAt(overInner), pressable);
        const QPoint overPadding = content->mapTo(&stage.window, QPoint(3, 3));
        QCOMPARE(stage.window.childAt(overPadding), pressable);
    }

    void releasingOutsideDoesNotTap()
    {
        PointerStage stage;
        int taps = 0;
        auto *pressable = stage.add(new AppPressable(new QLabel(QStringLiteral("Course card")), [&taps] { ++taps; }));
        QVERIFY(stage.show());
        QTest::mousePress(pressable, Qt::LeftButton, {}, QPoint(10, 5));
        // The release still goes to the widget that was pressed, so the pressable itself has to
        // see that (-10, -10) is outside, skip the tap and drop its pressed state.
        QTest::mouseRelease(pressable, Qt::LeftButton, {}, QPoint(-10, -10));
        QCOMPARE(taps, 0);
        QVERIFY(!pressable->hoverReset().pressed());
    }

    void tapsCanBeSwitchedOff()
    {
        PointerStage stage;
        int taps = 0;
        auto *pressable = stage.add(new AppPressable(new QLabel(QStringLiteral("Course card")), [&taps] { ++taps; }));
        // Switched off although an action is present: both are needed to be active.
        pressable->setTapEnabled(false);
        QVERIFY(stage.show());
        QVERIFY(!pressable->isActive());
        QCOMPARE(pressable->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(pressable, Qt::LeftButton, {}, QPoint(10, 5));
        QCOMPARE(taps, 0);
        // The content is never greyed out.
        QVERIFY(pressable->content()->isEnabled());
        // The action was kept meanwhile, so the next click runs it without its being passed in
        // again.
        pressable->setTapEnabled(true);
        QTest::mouseClick(pressable, Qt::LeftButton, {}, QPoint(10, 5));
        QCOMPARE(taps, 1);
    }

    void quietLinkColoursAndPadding()
    {
        // The two links differ in the last argument, which picks the accent or the ink colour for
        // the label.
        AppQuietLink accent(QStringLiteral("Forgot password?"), [] {}, true);
        AppQuietLink plain(QStringLiteral("Back"), [] {}, false);
        QCOMPARE(accent.labelColor(), AppColors::accent);
        QCOMPARE(plain.labelColor(), AppColors::ink);
        // The link's content is expected to be a QLabel. The cast gives null for another type, so
        // it is checked before the label is read.
        auto *label = qobject_cast<QLabel *>(accent.content());
        QVERIFY(label);
        QCOMPARE(label->palette().color(QPalette::WindowText), AppColors::accent);
        // The padding belongs to the label, 2 px at the sides and 6 px above and below, so it is
        // part of the area that can be tapped.
        QCOMPARE(label->contentsMargins(), QMargins(2, 6, 2, 6));
        QCOMPARE(label->font().pixelSize(), 14);
        QCOMPARE(label->font().weight(), 600);
        QVERIFY(accent.isActive());

        // With no action given, the link is inactive like any other pressable.
        AppQuietLink inactive(QStringLiteral("Nowhere"));
        QVERIFY(!inactive.isActive());
        plain.setAccent(true);
        QCOMPARE(label->palette().color(QPalette::WindowText), AppColors::accent);
    }
};

QTEST_MAIN(AppPressableTest)
#include "tst_app_pressable.moc"
