#pragma once

// Interaction states and the pure rules that turn them into colours and borders. State rules
// apply in the order written; the first that matches wins. Hover never changes a themed colour:
// hover looks exist only in the kit's own buttons (AppButton, AppPressable).

#include "core/theme/app_colors.h"

#include <QFlags>

#include <optional>

namespace vardek {

enum class WidgetState : unsigned {
    hovered = 1U << 0,
    focused = 1U << 1,
    pressed = 1U << 2,
    dragged = 1U << 3,
    selected = 1U << 4,
    disabled = 1U << 5,
    error = 1U << 6,
};
Q_DECLARE_FLAGS(WidgetStates, WidgetState)
Q_DECLARE_OPERATORS_FOR_FLAGS(WidgetStates)

// A border: `width` 0 means none.
struct AppBorder {
    QColor color = AppColors::transparent;
    qreal width = 0;

    bool isNone() const { return width <= 0; }
    friend bool operator==(const AppBorder &a, const AppBorder &b)
    {
        return a.width == b.width && (a.width <= 0 || a.color == b.color);
    }
};

// Disabled text and icons: ink at 38 %.
QColor disabledInk();

// Pressed gives `pressed`; otherwise focused gives `focused`; otherwise transparent.
QColor inkOverlay(WidgetStates states, const QColor &focused, const QColor &pressed);
// The overlay of filled and raised buttons: pressed white at 14 %, focused white at 10 %.
QColor lightInkOverlay(WidgetStates states);
// The overlay of every other button: pressed accent at 8 %, focused accent at 6 %.
QColor accentInkOverlay(WidgetStates states);

// Focused gives a 2 px border in `color` (the accent when none); otherwise the idle border when
// `idleWidth` is above 0; otherwise no border.
AppBorder focusRing(WidgetStates states, std::optional<QColor> color = std::nullopt,
                    const QColor &idleColor = AppColors::transparent, qreal idleWidth = 0);

// The ink of list rows and tiles: pressed gives the scheme's primary at `pressAlpha`; every other
// state (hovered, focused…) transparent.
QColor appInkOverlay(WidgetStates states, qreal pressAlpha = 0.06,
                     const AppColorScheme &scheme = appColorScheme());

} // namespace vardek
