// The theme's pure rules: colour arithmetic, state colours and borders, tones, text styles and the
// looks of the themed standard buttons.

#include "core/theme/app_theme.h"

#include <QFontInfo>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace vardek;

namespace {

// The HexArgb form keeps the alpha channel ("#61171717"), which the default name of a QColor
// drops. Comparing such texts makes a difference in opacity fail a test, and a failure prints both
// colours in readable form.
QString hex(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// Sends the number through argbColor, so the expected value takes the same path as the actual one.
// Plain literals such as 0x61171717 are ints and still pick this overload, because an integral
// conversion ranks above building a QColor.
QString hex(quint32 argb)
{
    return hex(argbColor(argb));
}

} // namespace

// These types travel through QTest tables, and addColumn and QFETCH need them known to the
// meta-type system. The macro specialises a template of Qt, so it stands outside the anonymous
// namespace above.
Q_DECLARE_METATYPE(WidgetStates)
Q_DECLARE_METATYPE(AppTextRole)
Q_DECLARE_METATYPE(ThemedButtonLook)

class ThemeRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alphaBlendLaysTheTopColourOverByItsAlpha_data()
    {
        // A streamed value must have exactly the type of its column. The u suffix therefore
        // matters: 0x29FFFFFF without it would be an int and would not fit a quint32 column.
        QTest::addColumn<quint32>("over");
        QTest::addColumn<quint32>("under");
        QTest::addColumn<quint32>("expected");
        // The alpha 0x29 is 41 of 255. Green is 101 + (255 - 101) * 41 / 255 = 125.76 and is
        // expected as 125 (0x7D), so the blend drops the fraction instead of rounding it.
        QTest::newRow("white 16 % over accent") << 0x29FFFFFFu << 0xFF1C65B4u << 0xFF407DC0u;
        QTest::newRow("ink 12 % over white") << 0x1F171717u << 0xFFFFFFFFu << 0xFFE2E2E2u;
        QTest::newRow("transparent over anything") << 0x00FFFFFFu << 0xFFB42318u << 0xFFB42318u;
        QTest::newRow("opaque over anything") << 0xFF171717u << 0xFFFFFFFFu << 0xFF171717u;
        // With nothing underneath, the result keeps the top colour's own alpha of 0x14 and does
        // not become opaque.
        QTest::newRow("over a transparent colour keeps the top") << 0x141C65B4u << 0x00000000u << 0x141C65B4u;
    }

    void alphaBlendLaysTheTopColourOverByItsAlpha()
    {
        QFETCH(quint32, over);
        QFETCH(quint32, under);
        QFETCH(quint32, expected);
        QCOMPARE(hex(AppColorMath::alphaBlend(argbColor(over), argbColor(under))), hex(expected));
    }

    void withOpacityRoundsToTheNearestAlpha()
    {
        // 0.38 * 255 = 96.9 becomes 97 (0x61), where dropping the fraction would give 0x60. The
        // next two go up and down: 30.6 becomes 31 (0x1F) and 15.3 becomes 15 (0x0F).
        QCOMPARE(hex(AppColorMath::withOpacity(AppColors::ink, 0.38)), hex(0x61171717));
        QCOMPARE(hex(AppColorMath::withOpacity(AppColors::ink, 0.12)), hex(0x1F171717));
        QCOMPARE(hex(AppColorMath::withOpacity(AppColors::accent, 0.06)), hex(0x0F1C65B4));
    }

    void inkOverlayPrefersPressedThenFocused_data()
    {
        QTest::addColumn<WidgetStates>("states");
        QTest::addColumn<quint32>("light");
        QTest::addColumn<quint32>("accent");
        // An expected alpha of 0 means that no overlay is visible. Hovering alone behaves like
        // rest, and where focused and pressed are both set, the row expects the pressed value.
        QTest::newRow("rest") << WidgetStates() << 0x00000000u << 0x00000000u;
        QTest::newRow("hovered") << WidgetStates(WidgetState::hovered) << 0x00000000u << 0x00000000u;
        QTest::newRow("focused") << WidgetStates(WidgetState::focused) << 0x1AFFFFFFu << 0x0F1C65B4u;
        QTest::newRow("pressed") << WidgetStates(WidgetState::pressed) << 0x24FFFFFFu << 0x141C65B4u;
        QTest::newRow("focused and pressed") << (WidgetState::focused | WidgetState::pressed) << 0x24FFFFFFu
                                             << 0x141C65B4u;
    }

    void inkOverlayPrefersPressedThenFocused()
    {
        QFETCH(WidgetStates, states);
        QFETCH(quint32, light);
        QFETCH(quint32, accent);
        // The alpha is compared first and the whole colour only when something is visible. A fully
        // transparent overlay may carry whatever red, green and blue it likes, since they do not
        // show.
        QCOMPARE(lightInkOverlay(states).alpha(), argbColor(light).alpha());
        if (argbColor(light).alpha() > 0) {
            QCOMPARE(hex(lightInkOverlay(states)), hex(light));
        }
        QCOMPARE(accentInkOverlay(states).alpha(), argbColor(accent).alpha());
        if (argbColor(accent).alpha() > 0) {
            QCOMPARE(hex(accentInkOverlay(states)), hex(accent));
        }
    }

    void focusRingIsTwoPixelsWhenFocusedElseTheIdleBorder()
    {
        // Without further arguments the ring is accent-coloured, and a plain WidgetState converts
        // to a set with one member.
        QCOMPARE(focusRing(WidgetState::focused), (AppBorder{AppColors::accent, 2}));
        // While focused, the given ring colour replaces the accent, and the idle colour and width
        // passed after it have no effect: the result is 2 wide, not 1.
        QCOMPARE(focusRing(WidgetState::focused, AppColors::danger, AppColors::border, 1),
                 (AppBorder{AppColors::danger, 2}));
        // Unfocused, the idle border comes back as given. The nullopt leaves the ring colour
        // unset, which makes no difference in this state.
        QCOMPARE(focusRing(WidgetState::pressed, std::nullopt, AppColors::borderStrong, 1),
                 (AppBorder{AppColors::borderStrong, 1}));
        QVERIFY(focusRing(WidgetState::hovered).isNone());
        // An idle width of 0 counts as no border even though a colour is given.
        QVERIFY(focusRing({}, std::nullopt, AppColors::borderStrong, 0).isNone());
    }

    void appInkOverlayTintsOnlyPresses()
    {
        // Left out, the opacity comes to 6 %: 0.06 * 255 = 15.3, hence 0x0F. The explicit 0.05
        // below gives 12.75, rounded to 13 (0x0D).
        QCOMPARE(hex(appInkOverlay(WidgetState::pressed)), hex(0x0F1C65B4));
        QCOMPARE(hex(appInkOverlay(WidgetState::pressed, 0.05)), hex(0x0D1C65B4));
        // Only the alpha is checked here, because the colour channels of an invisible overlay
        // carry no meaning.
        QCOMPARE(appInkOverlay(WidgetState::hovered).alpha(), 0);
        QCOMPARE(appInkOverlay(WidgetState::focused).alpha(), 0);
        QCOMPARE(appInkOverlay({}).alpha(), 0);
    }

    void colourSchemeMapsThePalette()
    {
        // Pins the scheme's roles to literal numbers and not to AppColors constants, so changing a
        // palette colour that one of these roles uses shows up here as well.
        const AppColorScheme scheme = appColorScheme();
        QCOMPARE(hex(scheme.primary), hex(0xFF1C65B4));
        QCOMPARE(hex(scheme.onPrimary), hex(0xFFFFFFFF));
        QCOMPARE(hex(scheme.onSurface), hex(0xFF171717));
        QCOMPARE(hex(scheme.outlineVariant), hex(0xFFE7E5E2));
        QCOMPARE(hex(scheme.error), hex(0xFFB42318));
        QCOMPARE(hex(scheme.onError), hex(0xFFFFFFFF));
        QCOMPARE(hex(scheme.tertiary), hex(0xFF13457A));
        QCOMPARE(hex(scheme.surfaceContainer), hex(0xFFF3F2F0));
        QCOMPARE(hex(scheme.inversePrimary), hex(0xFF579BE5));
        // The shadow is the ink colour 0x171717 at alpha 0x14, about 8 %, unlike the opaque scheme
        // colours above.
        QCOMPARE(hex(AppColors::shadow), hex(0x14171717));
    }

    // --- tones

    void tonesBlendEveryColour()
    {
        // Both sets start equal and each listed tone of the target then turns white, so a tone
        // that lerp forgets would keep its old value and fail the comparison at 1.0.
        const AppTones from = AppTones::defaults();
        AppTones to = from;
        // The tones are separate members, so the loop goes through their addresses. A tone added
        // to AppTones needs an entry here too, and the count of 11 in the loops over colors() has
        // to follow.
        for (QColor *color : {&to.success, &to.successBackground, &to.warning, &to.warningBackground, &to.danger,
                              &to.dangerBackground, &to.info, &to.infoStrong, &to.infoBackground, &to.neutral,
                              &to.neutralBackground}) {
            *color = AppColors::white;
        }
        // The two ends must come back exactly, without any rounding drift.
        QCOMPARE(from.lerp(to, 0.0), from);
        QCOMPARE(from.lerp(to, 1.0), to);
        // Goes through the QVariant form of lerp, which has to unpack an AppTones before it can
        // blend.
        const AppTones half = from.lerp(QVariant::fromValue(to), 0.5);
        const auto halfColors = half.colors();
        const auto fromColors = from.colors();
        for (int i = 0; i < 11; ++i) {
            // Halfway to white, the first tone's red of 0x2F (47) becomes 47 + 208 * 0.5 = 151.
            // Halves go up: 28 gives 141.5 and so 142.
            QCOMPARE(halfColors[i].red(), qRound(fromColors[i].red() + (255 - fromColors[i].red()) * 0.5));
        }
    }

    // A variant that holds no AppTones, an empty one included, leaves nothing to blend towards, so
    // lerp is expected to return its own tones unchanged.
    void tonesBlendedWithAnotherKindOfValueStayTheSame_data()
    {
        QTest::addColumn<QVariant>("other");
        QTest::newRow("nothing") << QVariant();
        QTest::newRow("a colour") << QVariant::fromValue(AppColors::white);
        QTest::newRow("a number") << QVariant(42);
        QTest::newRow("a text") << QVariant(QStringLiteral("tones"));
    }

    void tonesBlendedWithAnotherKindOfValueStayTheSame()
    {
        QFETCH(QVariant, other);
        AppTones tones = AppTones::defaults();
        // Moves the set away from the defaults. A lerp that fell back to the defaults for a
        // foreign value would otherwise go unnoticed.
        tones.success = AppColors::accentLight;
        QCOMPARE(tones.lerp(other, 0.7), tones);
    }

    void tonesKeepTheirOrder()
    {
        // The list is compared by position, so swapping two entries of colors() fails even though
        // the set of colours stays the same. The blend test above also relies on both lists having
        // the same order.
        const auto colors = AppTones::defaults().colors();
        const quint32 expected[] = {0xFF2F6F4A, 0xFFE6F2EA, 0xFF9A6B14, 0xFFF8F0DC, 0xFFB42318, 0xFFF8E6E4,
                                    0xFF1C65B4, 0xFF13457A, 0xFFEDF2F8, 0xFF6B6B6B, 0xFFF3F2F0};
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(hex(colors[i]), hex(expected[i]));
        }
    }

    void tonesWithoutAnOverrideAreTheDefaults()
    {
        // The child has a parent but no widget on the way up carries an override. A null widget is
        // accepted as well and gives the same defaults.
        QWidget window;
        auto *child = new QWidget(&window);
        QCOMPARE(AppTonesContext::tones(child), AppTones::defaults());
        QCOMPARE(AppTonesContext::tones(nullptr), AppTones::defaults());
    }

    void tonesComeFromTheNearestOverride()
    {
        // The widgets form a chain, window to section to leaf, and the leaf never gets tones of
        // its own. Whatever it reports must have been found by walking up through its parents.
        QWidget window;
        auto *section = new QWidget(&window);
        auto *leaf = new QWidget(section);
        AppTones outer = AppTones::defaults();
        // The two sets differ only in info, which is enough for the comparisons to tell which
        // override was found.
        outer.info = AppColors::accentLight;
        AppTones inner = AppTones::defaults();
        inner.info = AppColors::danger;

        AppTonesContext::setTones(&window, outer);
        QCOMPARE(AppTonesContext::tones(leaf), outer);
        // The nearer override now hides the window's one for the leaf, while the window itself
        // still reports its own: a lookup goes upwards and never into children.
        AppTonesContext::setTones(section, inner);
        QCOMPARE(AppTonesContext::tones(leaf), inner);
        QCOMPARE(AppTonesContext::tones(&window), outer);
        // Clearing removes the section's entry instead of storing defaults there, so the leaf sees
        // the window's tones again.
        AppTonesContext::clearTones(section);
        QCOMPARE(AppTonesContext::tones(leaf), outer);
    }

    // --- text styles

    void typeScale_data()
    {
        QTest::addColumn<AppTextRole>("role");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("letterSpacing");
        // Line heights are multiples of the font size, not pixels. Quotients are written as 28.0 /
        // 22 because integer division would yield 1 and also have the wrong type for the column.
        // Title large at 18 px thus gets lines of about 22.9 px.
        QTest::addColumn<qreal>("lineHeight");
        QTest::addColumn<quint32>("color");
        QTest::newRow("display small") << AppTextRole::displaySmall << 40 << 700 << -1.2 << 1.05 << 0xFF171717u;
        QTest::newRow("headline medium") << AppTextRole::headlineMedium << 36 << 700 << -1.2 << 1.08 << 0xFF171717u;
        QTest::newRow("headline small") << AppTextRole::headlineSmall << 26 << 700 << -0.6 << 1.15 << 0xFF171717u;
        QTest::newRow("title large") << AppTextRole::titleLarge << 18 << 600 << -0.2 << 28.0 / 22 << 0xFF171717u;
        QTest::newRow("title medium") << AppTextRole::titleMedium << 16 << 600 << 0.15 << 1.5 << 0xFF171717u;
        QTest::newRow("title small") << AppTextRole::titleSmall << 15 << 500 << 0.1 << 20.0 / 14 << 0xFF171717u;
        QTest::newRow("body large") << AppTextRole::bodyLarge << 16 << 400 << 0.5 << 1.6 << 0xFF171717u;
        QTest::newRow("body medium") << AppTextRole::bodyMedium << 15 << 400 << 0.25 << 1.55 << 0xFF171717u;
        QTest::newRow("body small") << AppTextRole::bodySmall << 13 << 400 << 0.4 << 1.45 << 0xFF6B6B6Bu;
        QTest::newRow("label large") << AppTextRole::labelLarge << 14 << 500 << 0.1 << 20.0 / 14 << 0xFF171717u;
        QTest::newRow("label medium") << AppTextRole::labelMedium << 12 << 500 << 0.5 << 16.0 / 12 << 0xFF6B6B6Bu;
        QTest::newRow("label small") << AppTextRole::labelSmall << 12 << 500 << 0.5 << 16.0 / 11 << 0xFF6B6B6Bu;
    }

    void typeScale()
    {
        QFETCH(AppTextRole, role);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(qreal, letterSpacing);
        QFETCH(qreal, lineHeight);
        QFETCH(quint32, color);
        const AppTextStyle style = AppTheme::textStyle(role);
        QCOMPARE(style.font.family(), QStringLiteral("Inter"));
        QCOMPARE(style.pixelSize(), size);
        QCOMPARE(style.weight(), weight);
        // Fonts keep letter spacing in 1/64 px.
        QVERIFY2(qAbs(style.letterSpacing() - letterSpacing) <= 1.0 / 64, qPrintable(QString::number(style.letterSpacing())));
        // Must come before the next line, which dereferences the optional; a failed QVERIFY leaves
        // the function.
        QVERIFY(style.lineHeight.has_value());
        QCOMPARE(*style.lineHeight, lineHeight);
        QCOMPARE(hex(style.color), hex(color));
    }

    void uiBuildsInterWithInkByDefault()
    {
        // With only size and weight given, the colour falls back to ink, the spacing is 0 and the
        // line height stays unset, which differs from a line height of 1.
        const AppTextStyle plain = AppTheme::ui(14, 600);
        QCOMPARE(plain.font.family(), QStringLiteral("Inter"));
        QCOMPARE(plain.pixelSize(), 14);
        QCOMPARE(plain.weight(), 600);
        QCOMPARE(hex(plain.color), hex(0xFF171717));
        QVERIFY(!plain.lineHeight.has_value());
        QCOMPARE(plain.letterSpacing(), 0.0);

        const AppTextStyle custom = AppTheme::ui(11, 500, AppColors::accent, 1.4, -0.3);
        QCOMPARE(hex(custom.color), hex(AppColors::accent));
        QCOMPARE(*custom.lineHeight, 1.4);
        QVERIFY(qAbs(custom.letterSpacing() - -0.3) <= 1.0 / 64);
        // The pixel height is the size times the factor, 11 * 1.4 = 15.4, and is not rounded to
        // whole pixels.
        QCOMPARE(custom.lineHeightPx(), 11 * 1.4);
    }

    // The installed static Inter files render each weight of the scale exactly.
    void interRendersEveryWeightOfTheScale_data()
    {
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << 400;
        QTest::newRow("medium") << 500;
        QTest::newRow("semibold") << 600;
        QTest::newRow("bold") << 700;
    }

    void interRendersEveryWeightOfTheScale()
    {
        // Without the font the system would substitute another family, and the checks below would
        // then say nothing about Inter. The row is skipped in that case, not failed.
        if (!AppTheme::interFontAvailable()) {
            QSKIP("The Inter font is not installed (fonts-inter)");
        }
        QFETCH(int, weight);
        // QFont only holds what was requested. QFontInfo reports the font that was really matched,
        // so a missing weight or a substituted family becomes visible.
        const QFontInfo info(AppTheme::ui(15, weight).font);
        QCOMPARE(info.family(), QStringLiteral("Inter"));
        QCOMPARE(info.weight(), weight);
    }

    // --- themed standard buttons

    void themedButtonsIgnoreHover_data()
    {
        QTest::addColumn<ThemedButtonLook>("look");
        QTest::newRow("filled") << ThemedButtonLook::filled;
        QTest::newRow("outlined") << ThemedButtonLook::outlined;
        QTest::newRow("text") << ThemedButtonLook::text;
        QTest::newRow("icon") << ThemedButtonLook::icon;
    }

    void themedButtonsIgnoreHover()
    {
        QFETCH(ThemedButtonLook, look);
        // The empty braces mean a set with no states and serve as the baseline for both
        // comparisons.
        const auto rest = themedButtonColors(look, {});
        const auto hovered = themedButtonColors(look, WidgetState::hovered);
        QCOMPARE(hex(hovered.background), hex(rest.background));
        QCOMPARE(hex(hovered.foreground), hex(rest.foreground));
        QCOMPARE(hovered.border, rest.border);
        // Pressing does show.
        QVERIFY(themedButtonColors(look, WidgetState::pressed).background != rest.background);
    }

    void themedButtonStates()
    {
        const auto filled = [](WidgetStates states) { return themedButtonColors(ThemedButtonLook::filled, states); };
        // At rest the fill is the opaque accent with white text and no border; the ring appears
        // only with focus.
        QCOMPARE(hex(filled({}).background), hex(0xFF1C65B4));
        QCOMPARE(hex(filled({}).foreground), hex(0xFFFFFFFF));
        QVERIFY(filled({}).border.isNone());
        QCOMPARE(hex(filled(WidgetState::pressed).background), hex(0xFF376BA3));
        QCOMPARE(filled(WidgetState::focused).border, (AppBorder{AppColors::accent, 2}));
        // Disabled: ink at 12 % with ink-at-38 % text, whatever else is set.
        QCOMPARE(hex(filled(WidgetState::disabled | WidgetState::pressed).background), hex(0x1F171717));
        // Ink at 38 % is 0.38 * 255 = 96.9, hence alpha 0x61, the same rounding as in withOpacity.
        QCOMPARE(hex(filled(WidgetState::disabled).foreground), hex(0x61171717));

        const auto outlined = [](WidgetStates states) { return themedButtonColors(ThemedButtonLook::outlined, states); };
        // This look has a border in each of the three states checked: 1 px at rest, replaced by
        // the 2 px accent ring on focus, and 1 px in the paler border colour when disabled.
        QCOMPARE(outlined({}).border, (AppBorder{AppColors::borderStrong, 1}));
        QCOMPARE(outlined(WidgetState::focused).border, (AppBorder{AppColors::accent, 2}));
        QCOMPARE(outlined(WidgetState::disabled).border, (AppBorder{AppColors::border, 1}));
        QCOMPARE(hex(outlined(WidgetState::pressed).background), hex(0xFFE2E6EB));
        QCOMPARE(hex(outlined({}).foreground), hex(0xFF171717));

        QCOMPARE(hex(themedButtonColors(ThemedButtonLook::text, {}).foreground), hex(0xFF1C65B4));
        // The text look shows no ring on focus, unlike the other three looks.
        QVERIFY(themedButtonColors(ThemedButtonLook::text, WidgetState::focused).border.isNone());
        QCOMPARE(themedButtonColors(ThemedButtonLook::icon, WidgetState::focused).border,
                 (AppBorder{AppColors::accent, 2}));
    }
};

// The tests create widgets and query fonts, so they need a main that sets up a GUI application and
// not just a core one.
QTEST_MAIN(ThemeRulesTest)
#include "tst_theme_rules.moc"
