/*
 * Turns the state flags of buttons and pressables into colours, a scale and an opacity. Nothing is
 * kept between calls: a caller reduces its flags to one AppButtonState, then passes that with the
 * variant to get the colours. The colour scheme is read afresh on each colour call, so a result
 * describes the theme of that moment.
 */
#include "core/widgets/buttons/app_button_style.h"

namespace vardek {

using AppColorMath::alphaBlend;
using AppColorMath::withOpacity;

// The order of the tests settles overlaps: enabled, pressed and hovered together give pressed, and
// a disabled button stays disabled whatever the pointer does.
AppButtonState appButtonState(bool enabled, bool pressed, bool hovered)
{
    if (!enabled) {
        return AppButtonState::disabled;
    }
    if (pressed) {
        return AppButtonState::pressed;
    }
    if (hovered) {
        return AppButtonState::hovered;
    }
    return AppButtonState::rest;
}

AppButtonColors appButtonColors(AppButtonVariant variant, AppButtonState state)
{
    const AppColorScheme scheme = appColorScheme();
    const QColor transparent = AppColors::transparent;
    const bool disabled = state == AppButtonState::disabled;
    // A filled background: the fill, lightened by its foreground while hovered or pressed.
    const auto filled = [&](const QColor &fill, const QColor &on) {
        switch (state) {
        // Neither fill nor on is used here, so a disabled primary and a disabled danger button
        // look alike.
        case AppButtonState::disabled:
            return withOpacity(scheme.onSurface, 0.12);
        case AppButtonState::pressed:
            return alphaBlend(withOpacity(on, 0.16), fill);
        case AppButtonState::hovered:
            return alphaBlend(withOpacity(on, 0.10), fill);
        case AppButtonState::rest:
            break;
        }
        return fill;
    };
    // A see-through background tinted by `tint` while hovered or pressed.
    const auto tinted = [&](const QColor &tint, qreal pressedAlpha, qreal hoveredAlpha) {
        switch (state) {
        case AppButtonState::pressed:
            return withOpacity(tint, pressedAlpha);
        case AppButtonState::hovered:
            return withOpacity(tint, hoveredAlpha);
        // There is no tint for disabled, so secondary and tertiary show that state through the
        // foreground alone.
        case AppButtonState::disabled:
        case AppButtonState::rest:
            break;
        }
        return transparent;
    };
    const QColor disabledForeground = withOpacity(scheme.onSurface, 0.38);

    switch (variant) {
    case AppButtonVariant::primary:
        return {filled(scheme.primary, scheme.onPrimary), disabled ? disabledForeground : scheme.onPrimary, {}};
    case AppButtonVariant::secondary:
        // The border stays the same in each state, disabled included.
        return {tinted(scheme.onSurface, 0.08, 0.04), disabled ? disabledForeground : scheme.onSurface,
                AppBorder{scheme.outlineVariant, 1}};
    case AppButtonVariant::tertiary:
        return {tinted(scheme.primary, 0.10, 0.06), disabled ? disabledForeground : scheme.primary, {}};
    case AppButtonVariant::danger:
        return {filled(scheme.error, scheme.onError), disabled ? disabledForeground : scheme.onError, {}};
    }
    // Reached only by a value outside the enumerators.
    return {};
}

qreal appButtonScale(bool enabled, bool pressed, bool reduceMotion)
{
    if (reduceMotion) {
        return 1.0;
    }
    return enabled && pressed ? AppButtonMetrics::pressedScale : 1.0;
}

// Press is tested before hover, so pressing a hovered pressable takes it from 0.94 to 0.88; an
// inactive one ignores both flags.
qreal appPressableOpacity(bool active, bool pressed, bool hovered)
{
    if (!active) {
        return 1.0;
    }
    if (pressed) {
        return 0.88;
    }
    if (hovered) {
        return 0.94;
    }
    return 1.0;
}

} // namespace vardek
