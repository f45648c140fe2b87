// AppButton: colours by variant and state, enabling by action and loading, activation by pointer
// and keyboard, press scale, background animation, cursor, and what it draws.

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/hover_reset.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pointer_stage.h"

#include <QApplication>
#include <QSignalSpy>

using namespace vardek;
using vardek::test::PointerStage;

namespace {

// The text form #AARRGGBB keeps the alpha, so two colours that differ just in translucency compare
// unequal, and a failed QCOMPARE prints both values readably.
QString hex(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// Takes the table's raw 0xAARRGGBB constants. Without this overload such a number would turn into
// a QColor through its QRgb constructor, which ignores the alpha: 0x1F171717 would then compare as
// opaque 0xFF171717.
QString hex(quint32 argb)
{
    return hex(argbColor(argb));
}

// Compares channel by channel, alpha included, for pixels read back from a grabbed picture, where
// blending may round by a step or two. With the default of 3, 0xE2 matches 0xDF to 0xE5. A negated
// call needs a larger tolerance, or a colour just outside the range would already count as
// different.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

// Builds the failure message for QVERIFY2, which wants a C string; near() yields just a bool, so
// without this a failure would not tell which colours were met.
QByteArray describe(const QColor &actual, const QColor &expected)
{
    return (hex(actual) + QStringLiteral(" instead of ") + hex(expected)).toUtf8();
}

} // namespace

// Lets the enums be stored in the columns of a test table and fetched again with QFETCH. The macro
// specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(AppButtonVariant)
Q_DECLARE_METATYPE(AppButtonState)

class AppButtonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row. A failed check returns from its function
    // at once, so a test that had switched reduced motion on may never reach its own reset;
    // setting it here keeps that from reaching the next one.
    void init() { setShouldReduceMotion(false); }
    // Runs once after the last test and leaves neither true nor false behind as a forced value.
    void cleanupTestCase() { setShouldReduceMotion(std::nullopt); }

    // One row for each pair of variant and state, sixteen in all. A new variant or state needs its
    // rows added by hand, as nothing here notices a pair that is left out.
    void colours_data()
    {
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::addColumn<AppButtonState>("state");
        QTest::addColumn<quint32>("background");
        QTest::addColumn<quint32>("foreground");
        QTest::addColumn<quint32>("border"); // 0: none, else a 1 px border in this colour

        using V = AppButtonVariant;
        using S = AppButtonState;
        // The alpha 0x61 is 97 of 255, which gives the 38 %. All four variants share this ink when
        // disabled.
        const quint32 disabledInk = 0x61171717; // on-surface at 38 %
        // The filled variants stay opaque and get lighter: red goes from 0x1C (28) at rest to 0x33
        // (51) hovered and 0x40 (64) pressed. Disabled, the fill becomes translucent ink instead,
        // 0x1F being 31 of 255 or 12 %.
        QTest::newRow("primary rest") << V::primary << S::rest << 0xFF1C65B4u << 0xFFFFFFFFu << 0u;
        QTest::newRow("primary hovered") << V::primary << S::hovered << 0xFF3374BBu << 0xFFFFFFFFu << 0u;
        QTest::newRow("primary pressed") << V::primary << S::pressed << 0xFF407DC0u << 0xFFFFFFFFu << 0u;
        QTest::newRow("primary disabled") << V::primary << S::disabled << 0x1F171717u << disabledInk << 0u;
        // The secondary variant has no fill at rest and lays translucent ink over the page: 0x0A
        // is about 4 % when hovered, 0x14 about 8 % when pressed. Its border is the same in all
        // four states.
        QTest::newRow("secondary rest") << V::secondary << S::rest << 0x00000000u << 0xFF171717u << 0xFFE7E5E2u;
        QTest::newRow("secondary hovered") << V::secondary << S::hovered << 0x0A171717u << 0xFF171717u << 0xFFE7E5E2u;
        QTest::newRow("secondary pressed") << V::secondary << S::pressed << 0x14171717u << 0xFF171717u << 0xFFE7E5E2u;
        QTest::newRow("secondary disabled keeps its border")
            << V::secondary << S::disabled << 0x00000000u << disabledInk << 0xFFE7E5E2u;
        // The tertiary variant tints with its own label colour, about 6 % (0x0F) hovered and 10 %
        // (0x1A) pressed, and has no border in any state.
        QTest::newRow("tertiary rest") << V::tertiary << S::rest << 0x00000000u << 0xFF1C65B4u << 0u;
        QTest::newRow("tertiary hovered") << V::tertiary << S::hovered << 0x0F1C65B4u << 0xFF1C65B4u << 0u;
        QTest::newRow("tertiary pressed") << V::tertiary << S::pressed << 0x1A1C65B4u << 0xFF1C65B4u << 0u;
        QTest::newRow("tertiary disabled") << V::tertiary << S::disabled << 0x00000000u << disabledInk << 0u;
        QTest::newRow("danger rest") << V::danger << S::rest << 0xFFB42318u << 0xFFFFFFFFu << 0u;
        QTest::newRow("danger hovered") << V::danger << S::hovered << 0xFFBB392Fu << 0xFFFFFFFFu << 0u;
        QTest::newRow("danger pressed") << V::danger << S::pressed << 0xFFC0463Du << 0xFFFFFFFFu << 0u;
        QTest::newRow("danger disabled") << V::danger << S::disabled << 0x1F171717u << disabledInk << 0u;
    }

    void colours()
    {
        QFETCH(AppButtonVariant, variant);
        QFETCH(AppButtonState, state);
        QFETCH(quint32, background);
        QFETCH(quint32, foreground);
        QFETCH(quint32, border);
        // The colours depend on nothing but these two arguments here, so the table is checked
        // without a widget, an event loop or a running animation.
        const AppButtonColors colors = appButtonColors(variant, state);
        // For a fully transparent background just the alpha counts. A row with 0x00000000 would
        // otherwise demand black under the zero alpha, though its RGB part cannot be seen.
        if (argbColor(background).alpha() == 0) {
            QCOMPARE(colors.background.alpha(), 0);
        } else {
            QCOMPARE(hex(colors.background), hex(background));
        }
        QCOMPARE(hex(colors.foreground), hex(foreground));
        // Zero can stand for "no border" because the borders in the table are opaque, so no real
        // one has this value.
        if (border == 0) {
            QVERIFY(colors.border.isNone());
        } else {
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            QCOMPARE(colors.border, (AppBorder{argbColor(border), 1}));
        }
    }

    // The arguments are enabled, pressed and hovered, in this order. Each call leaves the
    // lower-ranking flags set where there are any, so the result shows which one wins: (true,
    // true, true) is pressed although the pointer is also over the button.
    void stateOrderIsDisabledPressedHoveredRest()
    {
        QCOMPARE(appButtonState(false, true, true), AppButtonState::disabled);
        QCOMPARE(appButtonState(true, true, true), AppButtonState::pressed);
        QCOMPARE(appButtonState(true, false, true), AppButtonState::hovered);
        QCOMPARE(appButtonState(true, false, false), AppButtonState::rest);
    }

    void enabledOnlyWithAnActionAndWhileNotLoading()
    {
        // Built without an action, so it starts out disabled.
        AppButton button(QStringLiteral("Save"), AppButtonVariant::primary);
        // A listener on clicked() is not an action.
        QSignalSpy clicked(&button, &AppButton::clicked);
        QVERIFY(!button.isEnabled());
        QCOMPARE(button.visualState(), AppButtonState::disabled);
        // The flag alone enables the button, even though no callback was ever passed in.
        button.setActionEnabled(true);
        QVERIFY(button.isEnabled());
        // Loading overrides the action flag without erasing it: once loading ends the button is
        // enabled again, with no second setActionEnabled(true).
        button.setLoading(true);
        QVERIFY(!button.isEnabled());
        button.setLoading(false);
        QVERIFY(button.isEnabled());
        button.setActionEnabled(false);
        QVERIFY(!button.isEnabled());
    }

    // Goes with the kept setOnPressed.
    void aClickRunsTheActionOnce()
    {
        PointerStage stage;
        int runs = 0;
        // The callback and the clicked() signal are two ways to learn of the same click. Both are
        // counted, since a callback connected twice would give 2 runs for a single signal.
        auto *button = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [&runs] { ++runs; }));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QVERIFY(stage.show());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(clicked.count(), 1);
    }

    void keysActivate_data()
    {
        // The key travels as a plain int and is cast back when it is sent.
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so a handler for
        // one of them would miss the other.
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }

    void keysActivate()
    {
        QFETCH(int, key);
        PointerStage stage;
        int runs = 0;
        auto *button = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::secondary, [&runs] { ++runs; }));
        QVERIFY(stage.show());
        // A widget has the keyboard focus only while its window is active, so the stage must be
        // shown before this.
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        // Sends a press and a release. One run therefore holds whether a key acts on the press or
        // on the release, and rules out acting on both.
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(runs, 1);
    }

    void keyboardFocusDrawsATwoPixelAccentRing()
    {
        PointerStage stage;
        auto *button = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::secondary, [] {}));
        QVERIFY(stage.show());
        // A click does not take the focus.
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        // The window may hand its focus to the button when it is shown; the resting picture needs
        // it gone.
        button->clearFocus();
        // The two topmost rows in the middle of the upper edge. The ring must colour both to be
        // two pixels wide; row 0 alone would also pass with a one-pixel ring.
        const QPoint edge(button->width() / 2, 0);
        const QPoint inner(button->width() / 2, 1);
        const QImage rest = button->grab().toImage();
        // The wide tolerance makes this check stricter: the resting edge must be clearly different
        // from the accent, not just a few steps away.
        QVERIFY(!near(rest.pixelColor(edge), AppColors::accent, 20));
        button->setFocus(Qt::TabFocusReason);
        const QImage focused = button->grab().toImage();
        QVERIFY2(near(focused.pixelColor(edge), AppColors::accent), describe(focused.pixelColor(edge), AppColors::accent));
        QVERIFY(near(focused.pixelColor(inner), AppColors::accent));
    }

    void loadingShowsOnlyTheSpinnerAndTakesNoClicks()
    {
        PointerStage stage;
        int runs = 0;
        auto *button = stage.add(new AppButton(QStringLiteral("Sign in to continue"), AppButtonVariant::primary,
                                               [&runs] { ++runs; }));
        // Taken before loading starts, as the size hint no longer includes the label afterwards.
        const int labelledWidth = button->sizeHint().width();
        button->setLoading(true);
        QVERIFY(stage.show());

        // Only the 16 px spinner inside the 14 px padding.
        QCOMPARE(button->sizeHint().width(), 16 + 2 * 14);
        // Shows that the label did count before, so the 44 px above are a real change.
        QVERIFY(button->sizeHint().width() < labelledWidth);
        QCOMPARE(button->visualState(), AppButtonState::disabled);
        // Loading has no colours of its own; it takes the disabled ones of the variant.
        QCOMPARE(hex(button->targetColors().background), hex(0x1F171717));
        QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);

        // A disabled QWidget drops mouse and key events, so the action must not run by either way.
        // The focus request is ignored for the same reason, and the key is sent straight to the
        // button.
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(runs, 0);

        // Nothing but the spinner is drawn: away from the centre the button is plain background.
        button->setFixedWidth(200);
        // The layout applies the new width through a posted event, so the test waits for it before
        // taking the picture.
        QTRY_COMPARE(button->width(), 200);
        const QImage picture = button->grab().toImage();
        const QColor background = picture.pixelColor(30, button->height() / 2);
        // At 200 px the centre is 100 and the 16 px spinner covers about 92 to 108. The scan runs
        // from 20 to 87, clear of the spinner and of the button's left edge, where a label would
        // leave ink. Exact equality works because the fill is a single colour.
        for (int x = 20; x < button->width() / 2 - 12; ++x) {
            QVERIFY2(picture.pixelColor(x, button->height() / 2) == background, qPrintable(QString::number(x)));
        }
        // Four points 7 px from the centre, just inside the spinner's radius of 8. One with ink is
        // enough, because a turning spinner may be caught at any angle.
        QVERIFY(picture.pixelColor(button->width() / 2 - 7, button->height() / 2) != background ||
                picture.pixelColor(button->width() / 2 + 7, button->height() / 2) != background ||
                picture.pixelColor(button->width() / 2, button->height() / 2 - 7) != background ||
                picture.pixelColor(button->width() / 2, button->height() / 2 + 7) != background);
    }

    // Busy: the kit's ring in the icon's place before the label, which stays; no presses; under
    // reduced motion the ring stands still.
    void busyShowsTheRingBeforeTheLabel()
    {
        PointerStage stage;
        int runs = 0;
        auto *button = stage.add(new AppButton(QStringLiteral("Saving…"), AppButtonVariant::primary, [&runs] { ++runs; }));
        // The width without the ring is the base for the next check: busy adds 16 px of ring and
        // an 8 px gap to it, while loading replaces the label.
        const int labelOnly = button->sizeHint().width();
        button->setBusy(true);
        QVERIFY(stage.show());
        QCOMPARE(button->sizeHint().width(), labelOnly + 16 + 8);
        // Shown and turning are asked separately, since under reduced motion the first holds
        // without the second.
        QVERIFY(button->showsProgressRing());
        QVERIFY(button->isProgressRingTurning());
        QCOMPARE(button->visualState(), AppButtonState::disabled);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 0);

        // Ink of the ring at the content's start, and of the label after the ring and its gap.
        const QImage busy = button->grab().toImage();
        const int mid = button->height() / 2;
        int ringInk = 0;
        int labelInk = 0;
        // Column 4 lies within the 14 px padding, so neither ring nor label can reach it.
        const QColor background = busy.pixelColor(4, mid);
        // The content is centred, so spare width is split between both sides before the padding is
        // added. When the button is exactly as wide as its hint, this is 0 + 14.
        const int contentLeft = (button->width() - button->sizeHint().width()) / 2 + 14;
        for (int x = contentLeft; x < contentLeft + 16; ++x) {
            // All of the ring's rows are searched, 8 above and 8 below the middle, so it is found
            // at any angle.
            for (int y = mid - 8; y <= mid + 8; ++y) {
                ringInk += busy.pixelColor(x, y) != background ? 1 : 0;
            }
        }
        // Starts past the ring and the gap (16 + 8 = 24) and stops at the right padding, so ink
        // found here cannot come from the ring. One row through the middle is enough for text.
        for (int x = contentLeft + 24; x < button->width() - 14; ++x) {
            labelInk += busy.pixelColor(x, mid) != background ? 1 : 0;
        }
        QVERIFY(ringInk > 0);
        QVERIFY(labelInk > 0);

        // Ending busy stops the ring and brings the action back: the click that did nothing before
        // now counts as the first run.
        button->setBusy(false);
        QVERIFY(!button->isProgressRingTurning());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        // Set before setBusy(true), so the ring appears with reduced motion already in force.
        setShouldReduceMotion(true);
        button->setBusy(true);
        QVERIFY(button->showsProgressRing());
        QVERIFY(!button->isProgressRingTurning());
        setShouldReduceMotion(std::nullopt);
    }

    void disabledLooks_data()
    {
        QTest::addColumn<AppButtonVariant>("variant");
        // One filled variant and one with a border are enough here: danger has the same disabled
        // colours as primary.
        QTest::newRow("primary") << AppButtonVariant::primary;
        QTest::newRow("secondary") << AppButtonVariant::secondary;
    }

    // Drawn on a white page, a disabled primary button is ink at 12 %; a disabled secondary one
    // keeps its 1 px border around a see-through inside.
    void disabledLooks()
    {
        QFETCH(AppButtonVariant, variant);
        QWidget page;
        // The button inherits this palette, and grab() paints the window background beneath a
        // widget that is not opaque. The translucent fill is thus blended with a known white.
        QPalette white = page.palette();
        white.setColor(QPalette::Window, AppColors::white);
        page.setPalette(white);
        // The empty action is what disables it. The page owns the button and is never shown;
        // grab() also works on hidden widgets.
        auto *button = new AppButton(QStringLiteral("Save"), variant, {}, &page);
        button->resize(160, 44);
        const QImage picture = button->grab().toImage();
        // Halfway down but far to the left of the centred label, so this reads the fill and not a
        // letter. The other point is the middle of the top row, where a border would be.
        const QColor centre = picture.pixelColor(20, 22);
        const QColor top = picture.pixelColor(80, 0);
        if (variant == AppButtonVariant::primary) {
            // Ink 0x17 (23) at 12 % on white: 255 - 0.12 × 232 is about 227, within the tolerance
            // of 0xE2 (226).
            const QColor inkAt12 = argbColor(0xFFE2E2E2);
            QVERIFY2(near(centre, inkAt12), describe(centre, inkAt12));
            QVERIFY(near(top, inkAt12));
        } else {
            QCOMPARE(hex(centre), hex(AppColors::white));
            QVERIFY2(near(top, AppColors::border), describe(top, AppColors::border));
        }
    }

    void hoverAndPressLooks()
    {
        PointerStage stage;
        auto *button = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [] {}));
        QVERIFY(stage.show());
        // The pointer may happen to rest where the window opens, so it is moved off before the
        // resting state is checked.
        stage.pointerAway();
        QCOMPARE(button->visualState(), AppButtonState::rest);

        PointerStage::pointerTo(button);
        QCOMPARE(button->visualState(), AppButtonState::hovered);
        // The background animates towards the new colour over 200 ms.
        QCOMPARE(hex(button->currentBackground()), hex(0xFF1C65B4));
        QTRY_COMPARE_WITH_TIMEOUT(hex(button->currentBackground()), hex(0xFF3374BB), 1000);

        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        QCOMPARE(button->visualState(), AppButtonState::pressed);
        QTRY_COMPARE_WITH_TIMEOUT(button->currentScale(), 0.985, 1000);
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        // The pointer is still over the button after the release, so it falls back to hovered and
        // not to rest.
        QCOMPARE(button->visualState(), AppButtonState::hovered);
        QTRY_COMPARE_WITH_TIMEOUT(button->currentScale(), 1.0, 1000);

        stage.pointerAway();
        QCOMPARE(button->visualState(), AppButtonState::rest);
    }

    void reducedMotionDoesNotScaleNorFade()
    {
        // Set before the button exists, so nothing in it is created or started with motion
        // allowed.
        setShouldReduceMotion(true);
        // Even with all flags set the scale function itself answers 1.0.
        QCOMPARE(appButtonScale(true, true, true), 1.0);
        PointerStage stage;
        auto *button = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [] {}));
        QVERIFY(stage.show());
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        QCOMPARE(button->visualState(), AppButtonState::pressed);
        // Compared without waiting: the pressed colour has to be there as soon as the press
        // returns.
        QCOMPARE(hex(button->currentBackground()), hex(0xFF407DC0));
        // Nothing was started to run later: delivered events leave the scale alone.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(button->currentScale(), 1.0);
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    }

    void theClickCursorShowsOnlyWhenEnabledAndStaysWhileHeld()
    {
        PointerStage stage;
        auto *button = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [] {}));
        QVERIFY(stage.show());
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);

        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        // The widget's own cursor applies just while the pointer is over it. The application-wide
        // override keeps the hand during a drag outside, as the next move to (-40, -20) shows.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        QTest::mouseMove(button, QPoint(-40, -20));
        QVERIFY(QGuiApplication::overrideCursor());
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-40, -20));
        // Released outside, yet the override is gone. Qt keeps overrides on a stack, so one left
        // behind would change the cursor in the whole application.
        QVERIFY(!QGuiApplication::overrideCursor());

        // The cursor follows the action flag in both directions, with no pointer event between.
        button->setActionEnabled(false);
        QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
        button->setActionEnabled(true);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }

    void takingTheActionAwayWhileHeldGivesTheCursorBack()
    {
        PointerStage stage;
        auto *button = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [] {}));
        QVERIFY(stage.show());
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        QVERIFY(QGuiApplication::overrideCursor());
        // Loading disables the button in mid-press. The release that follows is dropped by the
        // disabled widget, so the cursor has to be given back here and cannot wait for it.
        button->setLoading(true);
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void sizeAndExpand()
    {
        PointerStage stage;
        auto *plain = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [] {}));
        // Same label and variant as the plain one, so a difference in width comes from setExpand()
        // alone.
        auto *wide = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, [] {}));
        wide->setExpand(true);
        auto *compact = stage.add(new AppButton(QStringLiteral("Save"), AppButtonVariant::secondary, [] {}));
        compact->setMinHeight(36);
        QVERIFY(stage.show());
        QCOMPARE(plain->height(), 44);
        QCOMPARE(compact->height(), 36);
        QCOMPARE(plain->width(), plain->sizeHint().width());
        // Expanding fills the row: the window's width less the 80 px that the stage leaves free.
        QCOMPARE(wide->width(), stage.window.width() - 80);
        // A bounded width shrinks the label (it is elided), not below the padding.
        QVERIFY(plain->minimumSizeHint().width() < plain->sizeHint().width());
        // More than the 28 px of padding, so some room for the label remains even at the
        // narrowest.
        QVERIFY(plain->minimumSizeHint().width() > 2 * 14);
    }
};

QTEST_MAIN(AppButtonTest)
#include "tst_app_button.moc"
