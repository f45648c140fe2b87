#pragma once

// The application's one light theme: the palette (AppColors), the colour scheme, the tones, the
// type scale and the look of Qt's standard widgets. AppTheme::install applies all of it to the
// application once, at start-up:
//
//   QApplication app(argc, argv);
//   vardek::AppTheme::install(app);
//
// Kit widgets paint with the values below; they never hard-code colours or fonts.

#include "core/theme/app_colors.h"
#include "core/theme/app_states.h"
#include "core/theme/app_text_style.h"
#include "core/theme/app_tones.h"

#include <QString>

#include <optional>

class QAbstractButton;
class QApplication;
class QPalette;
class QWidget;

namespace vardek {

// The looks the theme gives Qt's standard buttons. A QPushButton is outlined and a QToolButton an
// icon button unless AppTheme::setButtonLook picks another look.
enum class ThemedButtonLook { filled, outlined, text, icon };

// What a themed standard button draws in a state: the overlay is already laid over the
// background.
struct ThemedButtonColors {
    QColor background;
    QColor foreground;
    AppBorder border;
};

// The look of a themed standard button in a state; hover is ignored.
ThemedButtonColors themedButtonColors(ThemedButtonLook look, WidgetStates states);

class AppTheme {
public:
    static QString fontFamily() { return QStringLiteral("Inter"); }

    static AppColorScheme colorScheme() { return appColorScheme(); }

    // A style of the type scale.
    static AppTextStyle textStyle(AppTextRole role);

    // A text style in "Inter" with this pixel size and weight (100…900); colour ink when none is
    // given; line height as a multiple of the size; letter spacing in pixels.
    static AppTextStyle ui(int size, int weight, std::optional<QColor> color = std::nullopt,
                           std::optional<qreal> lineHeight = std::nullopt,
                           std::optional<qreal> letterSpacing = std::nullopt);

    // The application palette: white windows and bases, ink text, accent highlights, faint
    // placeholders, disabled text at 38 %.
    static QPalette palette();

    // The application style sheet: the component settings for Qt's standard widgets (fields,
    // buttons, checkboxes, radios, tabs, tables, menus, tooltips, scrollbars, progress bars,
    // sliders, dialogs). No rule reacts to hover.
    static QString styleSheet();

    // Applies the theme to the application: makes sure the "Inter" font is available, sets the
    // style, palette, font and style sheet, the pointer chrome (click cursor on enabled standard
    // buttons, kept while held; selectable labels keep the cursor below them) and the scrollbar
    // decision of AppScrollBehavior. Call once, after the QApplication exists. While the
    // FirstFrameGate is held, the font check and the style sheet wait for the first frame.
    static void install(QApplication &application);
    // The pointer chrome alone, installed once for the whole application (a second call does
    // nothing): the click cursor on enabled standard buttons, tabs, menus and table rows.
    static void wrapPointerChrome(QApplication &application);

    // Whether fontconfig or the application font database has the family "Inter".
    static bool interFontAvailable();

    // Gives a standard button one of the themed looks (re-polishes it).
    static void setButtonLook(QAbstractButton *button, ThemedButtonLook look);
    // Marks a standard text field (QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox) as
    // being in error: danger borders.
    static void setFieldError(QWidget *field, bool error);

    // Delay before a tooltip shows, in milliseconds.
    static constexpr int tooltipDelayMs = 400;
};

} // namespace vardek
