#pragma once

// The look rules of the kit's buttons and pressables as pure functions.

#include "core/theme/app_colors.h"
#include "core/theme/app_states.h"

namespace vardek {

enum class AppButtonVariant { primary, secondary, tertiary, danger };

// One state of an AppButton; the first that applies wins, in the order disabled, pressed,
// hovered, rest.
enum class AppButtonState { rest, hovered, pressed, disabled };

struct AppButtonColors {
    QColor background;
    // Label, icon and spinner.
    QColor foreground;
    AppBorder border;

    friend bool operator==(const AppButtonColors &, const AppButtonColors &) = default;
};

AppButtonState appButtonState(bool enabled, bool pressed, bool hovered);
AppButtonColors appButtonColors(AppButtonVariant variant, AppButtonState state);

// AppButton's geometry and motion.
namespace AppButtonMetrics {
inline constexpr int defaultMinHeight = 44;
inline constexpr qreal defaultRadius = 10;
inline constexpr int paddingHorizontal = 14;
inline constexpr int paddingVertical = 8;
inline constexpr int iconSize = 16;
inline constexpr int iconGap = 8;
inline constexpr int spinnerSize = 16;
inline constexpr qreal spinnerStroke = 2;
inline constexpr int labelWeight = 600;
inline constexpr int colorDurationMs = 200;
inline constexpr int pressDurationMs = 120;
inline constexpr qreal pressedScale = 0.985;
} // namespace AppButtonMetrics

// The scale of a button: 0.985 while enabled and pressed, else 1.0; always 1.0 under reduced
// motion.
qreal appButtonScale(bool enabled, bool pressed, bool reduceMotion);

// The opacity of an AppPressable's content.
qreal appPressableOpacity(bool active, bool pressed, bool hovered);

namespace AppPressableMetrics {
inline constexpr int opacityDurationMs = 120;
} // namespace AppPressableMetrics

} // namespace vardek
