/*
 * Gives Qt's standard widgets one look through four channels: a proxy style for behaviour and
 * metrics, a palette, a default font and an application style sheet built from the theme colours.
 * Installation sets the style, palette and font at once, but leaves the font check and the style
 * sheet to the first-frame gate. Per-widget choices travel as dynamic properties: a setter writes
 * the property, and a style sheet selector or the proxy style reads it back. An event filter on
 * the application sets cursors as widgets are polished, so it has to be in place before they are.
 */
#include "core/theme/app_theme.h"

#include "core/theme/app_scroll_behavior.h"
#include "core/theme/tooltip_delay.h"
#include "core/widgets/buttons/hold_click_cursor.h"
#include "core/widgets/base/motion.h"
#include "core/system/first_frame_gate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTableView>

namespace vardek {

// The QtInfoMsg threshold leaves debug messages of this category off by default, while the
// missing-font warning still gets through.
Q_LOGGING_CATEGORY(lcTheme, "vardek.theme", QtInfoMsg)

namespace {

using AppColorMath::alphaBlend;
using AppColorMath::css;
using AppColorMath::withOpacity;
using namespace AppColors;

// These names are the link between the setters and the style sheet: the same constant goes into
// setProperty() and into the attribute selector. A literal typed in one place only would break the
// match without any error.
constexpr char buttonLookProperty[] = "appButtonLook";
constexpr char fieldErrorProperty[] = "appFieldError";
constexpr char holdCursorProperty[] = "vardekHoldClickCursor";

// One row of the type scale. Where the design leaves letter spacing or line height at the
// default, the values are those of the standard light type scale.
struct ScaleEntry {
    // Size in pixels and weight on the QFont scale; the letter spacing is in pixels and the line
    // height is a multiple of the size.
    int size;
    int weight;
    qreal letterSpacing;
    qreal lineHeight;
    QColor color;
};

// Line heights written as fractions come from a pixel height over a size. For displayLarge, 64 /
// 57 times 57 px gives back 64 px; titleLarge applies 28 / 22 to its own 18 px, which gives about
// 22.9 px.
ScaleEntry scaleEntry(AppTextRole role)
{
    switch (role) {
    case AppTextRole::displayLarge:
        return {57, 400, -0.25, 64.0 / 57, ink};
    case AppTextRole::displayMedium:
        return {45, 400, 0, 52.0 / 45, ink};
    case AppTextRole::displaySmall:
        return {40, 700, -1.2, 1.05, ink};
    case AppTextRole::headlineLarge:
        return {32, 400, 0, 40.0 / 32, ink};
    case AppTextRole::headlineMedium:
        return {36, 700, -1.2, 1.08, ink};
    case AppTextRole::headlineSmall:
        return {26, 700, -0.6, 1.15, ink};
    case AppTextRole::titleLarge:
        return {18, 600, -0.2, 28.0 / 22, ink};
    case AppTextRole::titleMedium:
        return {16, 600, 0.15, 1.5, ink};
    case AppTextRole::titleSmall:
        return {15, 500, 0.1, 20.0 / 14, ink};
    case AppTextRole::bodyLarge:
        return {16, 400, 0.5, 1.6, ink};
    case AppTextRole::bodyMedium:
        return {15, 400, 0.25, 1.55, ink};
    case AppTextRole::bodySmall:
        return {13, 400, 0.4, 1.45, textMuted};
    case AppTextRole::labelLarge:
        return {14, 500, 0.1, 20.0 / 14, ink};
    case AppTextRole::labelMedium:
        return {12, 500, 0.5, 16.0 / 12, textMuted};
    case AppTextRole::labelSmall:
        return {12, 500, 0.5, 16.0 / 11, textMuted};
    }
    // Reached only by a value outside the enumerators above; it repeats the bodyMedium row. With
    // no default label in the switch, a compiler can still warn when a new role has no case.
    return {15, 400, 0.25, 1.55, ink};
}

bool has(WidgetStates states, WidgetState state)
{
    return states.testFlag(state);
}

// ---------------------------------------------------------------------------------------------
// Style sheet

QString borderCss(const AppBorder &border)
{
    // The parameter hides the theme colour of the same name here, so the colour has to come from
    // border.color. A border without width is written out as none, which also cancels one set by a
    // less specific rule.
    if (border.isNone()) {
        return QStringLiteral("border: none;");
    }
    return QStringLiteral("border: %1px solid %2;").arg(border.width).arg(css(border.color));
}

// Sizes in pixels of the whole button, border included. buttonRules() takes the padding and border
// off the minimum sizes, because a style sheet's min-height and min-width measure the content
// alone.
struct ButtonGeometry {
    int paddingHorizontal;
    int paddingVertical;
    int minHeight;
    int minWidth;
    int fontWeight;
};

ButtonGeometry buttonGeometry(ThemedButtonLook look)
{
    switch (look) {
    case ThemedButtonLook::filled:
    case ThemedButtonLook::outlined:
        // Filled and outlined buttons share one geometry, so they line up side by side: 16 px at
        // the sides, at least 44 px high and 64 px wide, weight 600.
        return {16, 0, 44, 64, 600};
    case ThemedButtonLook::text:
        return {12, 0, 40, 48, 500};
    case ThemedButtonLook::icon:
        return {8, 8, 40, 40, 500};
    }
    return {16, 0, 44, 64, 600};
}

// One rule per state, so that the total size never changes when the border width does.
QString buttonRules(ThemedButtonLook look, const QStringList &selectors)
{
    struct StateRule {
        const char *pseudo;
        WidgetStates states;
    };
    // Rules of equal weight are settled by order, the later one winning, so pressed comes after
    // focus and disabled comes last. The combined focus and pressed rule is needed because the
    // plain pressed rule would otherwise drop the focus ring while a focused button is held. A
    // checked button borrows the pressed colours.
    const StateRule rules[] = {
        {"", {}},
        {":focus", WidgetState::focused},
        {":pressed", WidgetState::pressed},
        {":checked", WidgetState::pressed},
        {":focus:pressed", WidgetState::focused | WidgetState::pressed},
        {":disabled", WidgetState::disabled},
    };
    const ButtonGeometry geometry = buttonGeometry(look);
    QString text;
    for (const StateRule &rule : rules) {
        // The colours come from the same function that is open to callers outside the style sheet,
        // so a change there reaches these rules too.
        const ThemedButtonColors colors = themedButtonColors(look, rule.states);
        // The rounded width is what the padding gives up. An outlined button has 1 px of border
        // and 15 px of side padding when idle, 2 px and 14 px when focused: 16 px from edge to
        // text both times.
        const int borderWidth = colors.border.isNone() ? 0 : qRound(colors.border.width);
        QStringList withState;
        // The pseudo-state goes on each selector separately. Added once after the joined list, it
        // would bind to the last selector only, and the others would take this state's look all
        // the time.
        for (const QString &selector : selectors) {
            withState << selector + QLatin1String(rule.pseudo);
        }
        text += withState.join(QStringLiteral(", "));
        // The first arg() call fills %1 to %3 together; each later one fills the lowest marker
        // left, so the calls must stay in the order %4 to %8. For an outlined idle button the
        // minimum height is 44 - 0 - 2 = 42 px of content, and the minimum width 64 - 32 = 32 px.
        text += QStringLiteral(" { background-color: %1; color: %2; %3 border-radius: 8px; "
                               "padding: %4px %5px; min-height: %6px; min-width: %7px; "
                               "font-size: 14px; font-weight: %8; }\n")
                    .arg(css(colors.background), css(colors.foreground), borderCss(colors.border))
                    .arg(qMax(0, geometry.paddingVertical - borderWidth))
                    .arg(qMax(0, geometry.paddingHorizontal - borderWidth))
                    .arg(qMax(0, geometry.minHeight - 2 * geometry.paddingVertical - 2 * borderWidth))
                    .arg(qMax(0, geometry.minWidth - 2 * geometry.paddingHorizontal))
                    .arg(geometry.fontWeight);
    }
    return text;
}

// Builds an attribute selector such as QPushButton[appButtonLook="text"]. It matches only widgets
// whose property holds exactly that name, so a button without the property keeps the default of
// its class.
QString lookSelector(const char *widgetClass, const char *look)
{
    return QStringLiteral("%1[%2=\"%3\"]").arg(QLatin1String(widgetClass), QLatin1String(buttonLookProperty),
                                               QLatin1String(look));
}

// Writes the two class defaults and then the four named looks. Each call to buttonRules() adds six
// rules, one for each state, so the buttons account for 36 rules before the menu indicator.
QString buttonsStyleSheet()
{
    QString text;
    // Defaults by class first; a look chosen with setButtonLook is more specific and wins.
    text += buttonRules(ThemedButtonLook::outlined, {QStringLiteral("QPushButton")});
    text += buttonRules(ThemedButtonLook::icon, {QStringLiteral("QToolButton")});
    // The names have to be the strings that setButtonLook() stores in the property; a name spelled
    // differently here would leave such buttons with their class default.
    const struct {
        ThemedButtonLook look;
        const char *name;
    } looks[] = {
        {ThemedButtonLook::filled, "filled"},
        {ThemedButtonLook::outlined, "outlined"},
        {ThemedButtonLook::text, "text"},
        {ThemedButtonLook::icon, "icon"},
    };
    // Each look is written for both button classes, so setButtonLook() works on either. Since each
    // look brings its own focus, pressed, checked and disabled rules, the default ones of the
    // class do not show through.
    for (const auto &entry : looks) {
        text += buttonRules(entry.look, {lookSelector("QPushButton", entry.name), lookSelector("QToolButton", entry.name)});
    }
    text += QStringLiteral("QPushButton::menu-indicator { subcontrol-position: right center; right: 8px; }\n");
    return text;
}

// Rules for text fields, spin boxes and combo boxes. They run from idle to focus, error, error
// with focus and disabled, and that order decides between rules of equal weight.
QString fieldsStyleSheet()
{
    const QString fields = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox");
    // Adds the suffix to each class name in turn. With ":focus" it gives "QLineEdit:focus,
    // QTextEdit:focus, …", whereas a suffix after the whole list would apply to QComboBox alone.
    const auto each = [&](const QString &suffix) {
        QStringList parts;
        for (const QString &field : fields.split(QStringLiteral(", "))) {
            parts << field + suffix;
        }
        return parts.join(QStringLiteral(", "));
    };
    // setFieldError() stores a bool, which the style sheet engine compares as text. A field that
    // was never given the property does not match, nor does one set back to false.
    const QString errorSuffix = QStringLiteral("[%1=\"true\"]").arg(QLatin1String(fieldErrorProperty));
    // The same blend as the palette's Highlight role, so selected text looks alike in widgets
    // drawn from the palette and in those drawn from the style sheet.
    const QString selection = css(alphaBlend(withOpacity(accent, 0.4), white));
    QString text;
    // Content padding 16 × 14 from the outer edge, whatever the border width.
    text += fields + QStringLiteral(" { background-color: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                                    "padding: 13px 15px; font-size: 15px; selection-background-color: %4; "
                                    "selection-color: %2; }\n")
                         .arg(css(white), css(ink), css(border), selection);
    // The border grows by 1 px and the padding shrinks by 1 px: 1 + 13 and 2 + 12 are both 14
    // above and below, 1 + 15 and 2 + 14 both 16 at the sides. The text therefore does not jump
    // when the field takes the focus.
    text += each(QStringLiteral(":focus")) +
            QStringLiteral(" { border: 2px solid %1; padding: 12px 14px; }\n").arg(css(accent));
    text += each(errorSuffix) + QStringLiteral(" { border: 1px solid %1; padding: 13px 15px; }\n").arg(css(danger));
    // The plain focus rule and the error rule weigh the same, and the error rule is the later one.
    // Without this combined selector a focused field in error would keep the 1 px border and show
    // no sign of focus.
    text += each(errorSuffix + QStringLiteral(":focus")) +
            QStringLiteral(" { border: 2px solid %1; padding: 12px 14px; }\n").arg(css(danger));
    // Placed after the error rule, which has the same weight, so a disabled field in error shows
    // the plain border colour.
    text += each(QStringLiteral(":disabled")) +
            QStringLiteral(" { color: %1; border: 1px solid %2; padding: 13px 15px; }\n").arg(css(disabledInk()), css(border));
    // Has to follow the shared rules, whose padding shorthand also sets the right side. Idle 40 +
    // 1 and focused 39 + 2 both keep 41 px free at the right, enough for the 40 px drop-down area,
    // which is measured from the outer border edge.
    text += QStringLiteral("QComboBox { padding-right: 40px; }\n"
                           "QComboBox:focus { padding-right: 39px; }\n"
                           "QComboBox::drop-down { subcontrol-origin: border; subcontrol-position: center right; "
                           "width: 40px; border: none; background: transparent; }\n"
                           "QComboBox::down-arrow { image: url(:/vardek/theme/chevron_down.svg); width: 16px; "
                           "height: 16px; }\n"
                           "QComboBox::down-arrow:disabled { image: url(:/vardek/theme/chevron_down_disabled.svg); }\n");
    // The same scheme as for the combo box: 32 + 1 idle and 31 + 2 focused both keep 33 px for the
    // 28 px buttons. The "off" state belongs to an arrow that cannot step further, for instance up
    // at the maximum, and it shares the disabled image.
    text += QStringLiteral("QAbstractSpinBox { padding-right: 32px; }\n"
                           "QAbstractSpinBox:focus { padding-right: 31px; }\n"
                           "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; "
                           "width: 28px; border: none; background: transparent; }\n"
                           "QAbstractSpinBox::up-button { subcontrol-position: top right; margin: 6px 4px 0 0; }\n"
                           "QAbstractSpinBox::down-button { subcontrol-position: bottom right; margin: 0 4px 6px 0; }\n"
                           "QAbstractSpinBox::up-arrow { image: url(:/vardek/theme/chevron_up.svg); width: 12px; "
                           "height: 12px; }\n"
                           "QAbstractSpinBox::down-arrow { image: url(:/vardek/theme/chevron_down.svg); width: 12px; "
                           "height: 12px; }\n"
                           "QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { "
                           "image: url(:/vardek/theme/chevron_up_disabled.svg); }\n"
                           "QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { "
                           "image: url(:/vardek/theme/chevron_down_disabled.svg); }\n");
    // The list of a combo box: a drop-down menu.
    text += QStringLiteral("QComboBox QAbstractItemView { background-color: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 6px; padding: 0; outline: 0; selection-background-color: transparent; "
                           "selection-color: %2; }\n")
                .arg(css(white), css(ink), css(border));
    return text;
}

// Check boxes, radio buttons and sliders. All colours are passed in by number, so one argument can
// serve several rules: in the check box block %3 is the accent for focus, checked and
// indeterminate.
QString togglesStyleSheet()
{
    QString text;
    text += QStringLiteral("QCheckBox, QRadioButton { spacing: 8px; color: %1; background: transparent; }\n"
                           "QCheckBox:disabled, QRadioButton:disabled { color: %2; }\n")
                .arg(css(ink), css(disabledInk()));
    // The indicator measures 14 px inside plus 2 px of border on each side, 18 px in all.
    // Selectors with two states, such as checked and pressed, outweigh those with one, so a ticked
    // box that is held changes its fill as well as its border.
    text += QStringLiteral("QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid %1; border-radius: 6px; "
                           "background-color: %2; }\n"
                           "QCheckBox::indicator:focus { border-color: %3; }\n"
                           "QCheckBox::indicator:checked { background-color: %3; border-color: %3; "
                           "image: url(:/vardek/theme/check.svg); }\n"
                           "QCheckBox::indicator:indeterminate { background-color: %3; border-color: %3; "
                           "image: url(:/vardek/theme/dash.svg); }\n"
                           "QCheckBox::indicator:pressed { border-color: %4; }\n"
                           "QCheckBox::indicator:checked:pressed, QCheckBox::indicator:indeterminate:pressed { "
                           "background-color: %4; border-color: %4; }\n"
                           "QCheckBox::indicator:disabled { border-color: %5; background-color: %2; }\n"
                           "QCheckBox::indicator:checked:disabled, QCheckBox::indicator:indeterminate:disabled { "
                           "background-color: %5; border-color: transparent; }\n")
                .arg(css(borderStrong), css(white), css(accent), css(accentPressed), css(disabledInk()));
    // The radius of 9 px is half of the 18 px outer size, which makes the indicator a circle. The
    // dot is not an image but a radial gradient: solid up to 0.55, white from 0.6, and the short
    // step between them softens its edge.
    text += QStringLiteral("QRadioButton::indicator { width: 14px; height: 14px; border: 2px solid %1; border-radius: 9px; "
                           "background-color: %2; }\n"
                           "QRadioButton::indicator:focus { border-color: %3; }\n"
                           "QRadioButton::indicator:checked { border-color: %3; background-color: qradialgradient("
                           "cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %3, stop: 0.55 %3, "
                           "stop: 0.6 %2, stop: 1 %2); }\n"
                           "QRadioButton::indicator:pressed { border-color: %4; }\n"
                           "QRadioButton::indicator:disabled { border-color: %5; }\n"
                           "QRadioButton::indicator:checked:disabled { border-color: %5; background-color: "
                           "qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %5, "
                           "stop: 0.55 %5, stop: 0.6 %2, stop: 1 %2); }\n")
                .arg(css(textMuted), css(white), css(accent), css(accentPressed), css(disabledInk()));
    // Sliders stand in for switches and ranges: an accent track on a soft one.
    text += QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }\n"
                           "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }\n"
                           "QSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px 0; border-radius: 8px; "
                           "background: %2; }\n"
                           "QSlider::groove:vertical { width: 4px; background: %1; border-radius: 2px; }\n"
                           "QSlider::add-page:vertical { background: %2; border-radius: 2px; }\n"
                           "QSlider::handle:vertical { width: 16px; height: 16px; margin: 0 -6px; border-radius: 8px; "
                           "background: %2; }\n"
                           "QSlider::handle:pressed { background: %3; }\n"
                           "QSlider::sub-page:disabled, QSlider::add-page:vertical:disabled, QSlider::handle:disabled { "
                           "background: %4; }\n")
                .arg(css(surfaceSoft), css(accent), css(accentPressed), css(disabledInk()));
    return text;
}

// Rules for the remaining widgets, from dialogs to scrollbars. In the divider selectors, 4 and 5
// are the QFrame values HLine and VLine. A vertical line first gets the shared 1 px height limit,
// so its own rule has to lift it again to 16777215, Qt's largest widget size, and limit the width
// instead.
QString surfacesStyleSheet()
{
    // Blended onto white, and used for the selection colour of the views and for selected table
    // items alike, so that the padding around a cell and the cell itself match.
    const QString selectedRow = css(alphaBlend(withOpacity(accentSoft, 0.55), white));
    // Several rules below reserve room for borders. An idle tab has a transparent 2 px bottom
    // border, so selecting it only changes the colour and moves nothing. A header section is 43 px
    // of content plus a 1 px line, 44 px together.
    QString text;
    text += QStringLiteral("QDialog { background-color: %1; }\n").arg(css(white));
    // Dividers.
    text += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { border: none; background-color: %1; "
                           "max-height: 1px; }\n"
                           "QFrame[frameShape=\"5\"] { max-height: 16777215px; max-width: 1px; }\n")
                .arg(css(border));
    // Tabs: accent indicator, ink 600 when selected, muted 500 otherwise.
    text += QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }\n"
                           "QTabBar { background: transparent; }\n"
                           "QTabBar::tab { background: transparent; color: %2; font-size: 14px; font-weight: 500; "
                           "padding: 12px 16px 10px 16px; border: none; border-bottom: 2px solid transparent; "
                           "min-height: 24px; }\n"
                           "QTabBar::tab:selected { color: %3; font-weight: 600; border-bottom: 2px solid %4; }\n"
                           "QTabBar::tab:disabled { color: %5; }\n")
                .arg(css(border), css(textMuted), css(ink), css(accent), css(disabledInk()));
    // Data tables.
    text += QStringLiteral("QTableView, QTreeView, QListView { background-color: %1; color: %2; border: none; "
                           "gridline-color: %3; selection-background-color: %4; selection-color: %2; "
                           "alternate-background-color: %5; font-size: 15px; outline: 0; }\n"
                           "QTableView::item { padding: 0 12px; border: none; }\n"
                           "QTableView::item:selected { background-color: %4; color: %2; }\n"
                           "QHeaderView { background-color: %5; border: none; }\n"
                           "QHeaderView::section { background-color: %5; color: %2; font-size: 14px; font-weight: 500; "
                           "padding: 0 12px; min-height: 43px; border: none; border-bottom: 1px solid %3; }\n"
                           "QHeaderView::section:vertical { border-bottom: none; border-right: 1px solid %3; }\n"
                           "QTableCornerButton::section { background-color: %5; border: none; "
                           "border-bottom: 1px solid %3; }\n")
                .arg(css(white), css(ink), css(border), selectedRow, css(surfaceSoft));
    // Popup menus: no padding, no hover highlight.
    text += QStringLiteral("QMenu { background-color: %1; border: 1px solid %2; border-radius: 8px; padding: 0; min-width: 112px; }\n"
                           "QMenu::item { background-color: transparent; color: %3; font-size: 14px; font-weight: 500; "
                           "padding: 12px 16px; }\n"
                           "QMenu::item:selected { background-color: transparent; color: %3; }\n"
                           "QMenu::item:disabled { color: %4; }\n"
                           "QMenu::separator { height: 1px; background-color: %2; margin: 4px 0; }\n"
                           "QMenu::icon { padding-left: 12px; }\n")
                .arg(css(white), css(border), css(ink), css(disabledInk()));
    // Only the pressed state, which an item also has while its menu is open, gets a tint: the
    // accent at 8 %, the strength that accentInkOverlay() gives pressed buttons.
    text += QStringLiteral("QMenuBar { background-color: %1; color: %2; }\n"
                           "QMenuBar::item { background: transparent; padding: 8px 12px; }\n"
                           "QMenuBar::item:pressed { background-color: %3; }\n")
                .arg(css(white), css(ink), css(withOpacity(accent, 0.08)));
    // Tooltips.
    text += QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; border-radius: 6px; "
                           "padding: 8px 12px; font-size: 12px; font-weight: 500; }\n")
                .arg(css(ink), css(white));
    // Progress.
    text += QStringLiteral("QProgressBar { background-color: %1; border: none; border-radius: 2px; color: %2; "
                           "text-align: center; }\n"
                           "QProgressBar::chunk { background-color: %3; border-radius: 2px; }\n")
                .arg(css(surfaceSoft), css(ink), css(accent));
    // Scrollbars: an 8 px thumb, always shown, no track, no arrows, no margins.
    text += QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; border: none; }\n"
                           "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; border: none; }\n"
                           "QScrollBar::handle { background-color: %1; border-radius: 4px; border: none; }\n"
                           "QScrollBar::handle:vertical { min-height: 32px; }\n"
                           "QScrollBar::handle:horizontal { min-width: 32px; }\n"
                           "QScrollBar::handle:pressed { background-color: %2; }\n"
                           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; "
                           "background: none; }\n"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n"
                           "QAbstractScrollArea::corner { background: transparent; border: none; }\n")
                .arg(css(withOpacity(ink, 0.3)), css(withOpacity(ink, 0.6)));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Style and pointer chrome

constexpr char tooltipDelayProperty[] = "vardekTooltipDelayMs";

// Overrides a few hints and metrics that a style sheet cannot fully express, and passes all others
// to Fusion, which draws alike on each platform. The base style belongs to the proxy, which
// deletes it.
class AppStyle final : public QProxyStyle {
public:
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        switch (hint) {
        case SH_ToolTip_WakeUpDelay:
            // Qt passes the widget the tooltip is for, so a delay stored on that widget by
            // setTooltipDelay() takes effect here.
            return tooltipDelayFor(widget);
        case SH_ScrollBar_Transient:
            // Transient bars float over the content and fade out; with 0 they keep their own space
            // beside it.
            return 0;
        case SH_Button_FocusPolicy:
            // Clicking a button does not take the keyboard focus; Tab does.
            return Qt::TabFocus;
        case SH_DialogButtonBox_ButtonsHaveIcons:
            return 0;
        case SH_Widget_Animation_Duration:
            // Asked anew on each call, so a changed motion preference applies to the next
            // animation. A duration of 0 makes the change immediate.
            return shouldReduceMotion() ? 0 : QProxyStyle::styleHint(hint, option, widget, returnData);
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            // The same 8 px as the width and height in the scrollbar rules of
            // surfacesStyleSheet(). Layout that asks for this metric and the drawn bar agree only
            // while both values are changed together.
            return 8;
        case PM_ScrollView_ScrollBarSpacing:
        case PM_ScrollView_ScrollBarOverlap:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// Cursors of the standard widgets: the click cursor on enabled buttons (kept while held), tabs,
// menus and table rows; selectable labels do not force a text cursor.
class PointerChrome final : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it sees the events of all objects in its thread; the type
    // is compared first to keep the common case cheap. It returns false throughout, so the widgets
    // still handle their own events.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            polish(watched);
        } else if (event->type() == QEvent::CursorChange) {
            if (auto *label = qobject_cast<QLabel *>(watched)) {
                // Only an I-beam set on the label itself counts, and labels with editable text
                // keep theirs. unsetCursor() sends another CursorChange, but by then the label has
                // no I-beam of its own, so the nested call ends here.
                if (label->testAttribute(Qt::WA_SetCursor) && label->cursor().shape() == Qt::IBeamCursor &&
                    !(label->textInteractionFlags() & Qt::TextEditable)) {
                    label->unsetCursor();
                }
            }
        }
        return false;
    }

private:
    // Runs when Qt polishes a widget, normally just before it is first shown. By then the owner
    // has usually configured it, so the enabled state and selection mode read here are those of
    // that moment.
    static void polish(QObject *object)
    {
        if (auto *button = qobject_cast<QAbstractButton *>(object)) {
            // A button whose property is already true is skipped, which keeps a second cursor
            // handler off it.
            if (!button->property(holdCursorProperty).toBool()) {
                new HoldClickCursor(button, button->isEnabled());
            }
        } else if (auto *tabs = qobject_cast<QTabBar *>(object)) {
            tabs->setCursor(Qt::PointingHandCursor);
        } else if (auto *menu = qobject_cast<QMenu *>(object)) {
            // The style sheet rounds the corners of the menu, and without a translucent window the
            // area outside the curve would be filled in.
            menu->setAttribute(Qt::WA_TranslucentBackground);
            menu->setCursor(Qt::PointingHandCursor);
        } else if (auto *table = qobject_cast<QTableView *>(object)) {
            // Looked at once, when the table is polished: a later change of the selection mode
            // does not change the cursor. It is set on the viewport because that is the widget
            // under the pointer over the rows, so headers keep their own.
            if (table->selectionMode() != QAbstractItemView::NoSelection) {
                table->viewport()->setCursor(Qt::PointingHandCursor);
            }
        }
    }
};

// Tries 2 folders × 6 names × 2 extensions, 24 paths in all, and reports whether at least one font
// was registered. The fonts are added for this application only; nothing is installed on the
// system.
bool loadInterFromSystemFolders()
{
    const QStringList folders = {QStringLiteral("/usr/share/fonts/opentype/inter"),
                                 QStringLiteral("/usr/share/fonts/truetype/inter")};
    const QStringList files = {QStringLiteral("Inter-Regular"), QStringLiteral("Inter-Medium"),
                               QStringLiteral("Inter-SemiBold"), QStringLiteral("Inter-Bold"),
                               QStringLiteral("InterVariable"), QStringLiteral("Inter[opsz,wght]")};
    bool loaded = false;
    for (const QString &folder : folders) {
        for (const QString &file : files) {
            for (const QString &extension : {QStringLiteral(".otf"), QStringLiteral(".ttf")}) {
                const QString path = folder + QLatin1Char('/') + file + extension;
                // The search goes on after a hit because each static file holds a single weight;
                // stopping at Inter-Regular would leave the heavier texts without their own file.
                // addApplicationFont() returns -1 for a file it cannot load, and such a file does
                // not count as found.
                if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) {
                    loaded = true;
                }
            }
        }
    }
    return loaded;
}

} // namespace

// Stores the delay on the widget itself; children do not inherit it. The widget must not be null.
// Nothing needs to be refreshed, because the style reads the property each time it is asked for
// the delay.
void setTooltipDelay(QWidget *widget, int milliseconds)
{
    widget->setProperty(tooltipDelayProperty, milliseconds);
}

int tooltipDelayFor(const QWidget *widget)
{
    // Null is allowed here, as a style may be asked for a hint without a widget; the answer is
    // then the theme's default.
    if (widget) {
        const QVariant own = widget->property(tooltipDelayProperty);
        // Tests for presence, not for the value: a stored 0 is valid and means no delay, while a
        // property that was never set gives an invalid QVariant and falls through to the default.
        if (own.isValid()) {
            return own.toInt();
        }
    }
    return AppTheme::tooltipDelayMs;
}

// ---------------------------------------------------------------------------------------------

ThemedButtonColors themedButtonColors(ThemedButtonLook look, WidgetStates states)
{
    // Hover is dropped at the start, so passing it gives the same colours as leaving it out.
    states.setFlag(WidgetState::hovered, false);
    const bool disabled = has(states, WidgetState::disabled);
    if (disabled) {
        // Replaces the whole set, not just one flag: a button that is disabled while focused or
        // pressed gets neither ring nor overlay, since the helpers below then find none of the
        // flags they test.
        states = WidgetState::disabled;
    }
    switch (look) {
    case ThemedButtonLook::filled: {
        // Pressing changes a filled button twice: the base turns from accent to accentPressed, and
        // the 14 % white overlay is laid over it. Focus keeps the accent base, adds 10 % white and
        // draws the ring.
        QColor background = disabled ? withOpacity(ink, 0.12) : has(states, WidgetState::pressed) ? accentPressed : accent;
        return ThemedButtonColors{alphaBlend(lightInkOverlay(states), background), disabled ? disabledInk() : white,
                                  focusRing(states)};
    }
    case ThemedButtonLook::outlined: {
        const QColor background = has(states, WidgetState::pressed) ? surfaceSoft : transparent;
        // The idle width of 1 gives this look a border in each state: 1 px in borderStrong, 1 px
        // in the paler colour when disabled, and 2 px in the accent when focused. The name border
        // still means the theme colour here, hence the different name for the local.
        AppBorder outline = focusRing(states, accent, disabled ? border : borderStrong, 1);
        return ThemedButtonColors{alphaBlend(accentInkOverlay(states), background), disabled ? disabledInk() : ink,
                                  outline};
    }
    case ThemedButtonLook::text:
        // This look has no ring, so keyboard focus shows only as the 6 % accent overlay.
        return ThemedButtonColors{accentInkOverlay(states), disabled ? disabledInk() : accent, AppBorder{}};
    case ThemedButtonLook::icon:
        return ThemedButtonColors{accentInkOverlay(states), disabled ? disabledInk() : textMuted, focusRing(states)};
    }
    return {};
}

// Turns a row of the scale into a style through ui(). Each row sets all values, so a letter
// spacing of 0 is passed on as an explicit 0 instead of being left out.
AppTextStyle AppTheme::textStyle(AppTextRole role)
{
    const ScaleEntry entry = scaleEntry(role);
    return ui(entry.size, entry.weight, entry.color, entry.lineHeight, entry.letterSpacing);
}

// Builds a style from single values for texts outside the scale. A missing colour becomes ink, a
// missing letter spacing leaves the font's own, and a missing line height stays empty, so that
// lineHeightPx() falls back to the font metrics. The size must be above 0, as QFont refuses other
// pixel sizes.
AppTextStyle AppTheme::ui(int size, int weight, std::optional<QColor> color, std::optional<qreal> lineHeight,
                          std::optional<qreal> letterSpacing)
{
    QFont font(fontFamily());
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    }
    return AppTextStyle{font, color.value_or(ink), lineHeight};
}

QPalette AppTheme::palette()
{
    QPalette palette;
    // Writes a role for all three colour groups, so a window looks the same when it loses
    // activation. The disabled exceptions further down must come after these calls, or they would
    // be overwritten.
    const auto setAll = [&palette](QPalette::ColorRole role, const QColor &color) {
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
        palette.setColor(QPalette::Disabled, role, color);
    };
    setAll(QPalette::Window, white);
    setAll(QPalette::Base, white);
    setAll(QPalette::AlternateBase, surfaceSoft);
    setAll(QPalette::Button, white);
    setAll(QPalette::WindowText, ink);
    setAll(QPalette::Text, ink);
    setAll(QPalette::ButtonText, ink);
    setAll(QPalette::BrightText, white);
    setAll(QPalette::PlaceholderText, textFaint);
    setAll(QPalette::ToolTipBase, ink);
    setAll(QPalette::ToolTipText, white);
    setAll(QPalette::Highlight, alphaBlend(withOpacity(accent, 0.4), white));
    setAll(QPalette::HighlightedText, ink);
    setAll(QPalette::Link, accent);
    setAll(QPalette::LinkVisited, accentStrong);
    setAll(QPalette::Light, white);
    setAll(QPalette::Midlight, surfaceSoft);
    setAll(QPalette::Mid, borderStrong);
    setAll(QPalette::Dark, textFaint);
    setAll(QPalette::Shadow, shadow);
    // Replaces the ink just set for the disabled group, so text that a widget paints from the
    // palette fades like the disabled text in the style sheet.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledInk());
    }
    palette.setColor(QPalette::Disabled, QPalette::Button, withOpacity(ink, 0.12));
    return palette;
}

// Joins the four parts into one sheet. It is built anew on each call and nothing is cached.
QString AppTheme::styleSheet()
{
    return buttonsStyleSheet() + fieldsStyleSheet() + togglesStyleSheet() + surfacesStyleSheet();
}

bool AppTheme::interFontAvailable()
{
    // The comparison ignores case, because font databases may report a family name in another
    // spelling. Fonts added with addApplicationFont() count too.
    return QFontDatabase::families().contains(fontFamily(), Qt::CaseInsensitive);
}

// Meant to run early, before widgets exist: buttons ask the style for their focus policy when they
// are constructed, and the cursor filter acts on widgets as they are polished. Those made earlier
// would miss these settings.
void AppTheme::install(QApplication &application)
{
    // Asking for the family reads the whole font database; the first frame shows no text, so the
    // check waits until it is on screen.
    FirstFrameGate::whenOpen(&application, [] {
        // The folders are searched only when the family is missing, and the warning appears only
        // when that fails too. The program carries on either way, with Qt choosing a substitute
        // font.
        if (!interFontAvailable() && !loadInterFromSystemFolders()) {
            qCWarning(lcTheme) << "The font \"Inter\" is not installed; text falls back to the default sans-serif font";
        }
    });
    // Static font files cover 400, 500, 600 and 700; font matching takes the nearest weight when
    // one is missing.
    application.setStyle(new AppStyle);
    // Set after the style, because changing the application style can reset the palette to the
    // style's own colours.
    application.setPalette(palette());
    // A QFont carries size, weight and letter spacing but no colour or line height, so those two
    // parts of the body style do not reach widgets this way; the text colour comes from the
    // palette.
    application.setFont(textStyle(AppTextRole::bodyMedium).font);
    // The style sheet styles Qt's standard widgets only (buttons, fields, tabs, tables, menus…),
    // none of which the first frame shows (the splash is painted), and building and parsing it is
    // most of the theme's cost: it is applied once the first frame is on screen, before the work
    // queued after it, so every such widget is drawn with it.
    FirstFrameGate::whenOpen(&application, [application = &application] { application->setStyleSheet(styleSheet()); });
    wrapPointerChrome(application);
    AppScrollBehavior::install(application);
}

// Can be called again without harm: the filter is a direct child of the application under a fixed
// name, and a second call finds it and does nothing. Being a child, it is deleted together with
// the application.
void AppTheme::wrapPointerChrome(QApplication &application)
{
    const QString chromeName = QStringLiteral("vardekPointerChrome");
    if (!application.findChild<QObject *>(chromeName, Qt::FindDirectChildrenOnly)) {
        auto *chrome = new PointerChrome(&application);
        chrome->setObjectName(chromeName);
        application.installEventFilter(chrome);
    }
}

// Overrides the default look of the button's class. The button must not be null, and the look can
// be changed at any time, before or after the button is shown.
void AppTheme::setButtonLook(QAbstractButton *button, ThemedButtonLook look)
{
    // Indexed by the value of the look, so the order has to follow the enumerators, starting at 0.
    // The strings are the ones buttonsStyleSheet() puts into its selectors.
    static const char *const names[] = {"filled", "outlined", "text", "icon"};
    button->setProperty(buttonLookProperty, QLatin1String(names[static_cast<int>(look)]));
    // Qt does not re-evaluate attribute selectors when a dynamic property changes. Unpolishing and
    // polishing again makes the style sheet match the button anew; without it the old look would
    // stay.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

// Switches the error border on or off. Both directions need the polish round trip below, because
// clearing the flag also changes which selectors match.
void AppTheme::setFieldError(QWidget *field, bool error)
{
    field->setProperty(fieldErrorProperty, error);
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

} // namespace vardek
