/*
 * Picks overlay colours and borders from a set of state flags and keeps nothing between calls. The
 * two button overlays share one pressed-before-focused rule and differ only in the colours they
 * pass to it.
 */
#include "core/theme/app_states.h"

namespace vardek {

using AppColorMath::withOpacity;

QColor disabledInk()
{
    return withOpacity(AppColors::ink, 0.38);
}

QColor inkOverlay(WidgetStates states, const QColor &focused, const QColor &pressed)
{
    // Tested before focus, so a control that is both focused and pressed shows the pressed colour.
    if (states.testFlag(WidgetState::pressed)) {
        return pressed;
    }
    if (states.testFlag(WidgetState::focused)) {
        return focused;
    }
    return AppColors::transparent;
}

QColor lightInkOverlay(WidgetStates states)
{
    return inkOverlay(states, withOpacity(AppColors::white, 0.10), withOpacity(AppColors::white, 0.14));
}

QColor accentInkOverlay(WidgetStates states)
{
    return inkOverlay(states, withOpacity(AppColors::accent, 0.06), withOpacity(AppColors::accent, 0.08));
}

AppBorder focusRing(WidgetStates states, std::optional<QColor> color, const QColor &idleColor, qreal idleWidth)
{
    if (states.testFlag(WidgetState::focused)) {
        return AppBorder{color.value_or(AppColors::accent), 2};
    }
    // Reached only without focus: a width of 1 gives a 1 px idle border, 0 falls through to none.
    if (idleWidth > 0) {
        return AppBorder{idleColor, idleWidth};
    }
    return AppBorder{};
}

QColor appInkOverlay(WidgetStates states, qreal pressAlpha, const AppColorScheme &scheme)
{
    if (states.testFlag(WidgetState::pressed)) {
        return withOpacity(scheme.primary, pressAlpha);
    }
    return AppColors::transparent;
}

} // namespace vardek
