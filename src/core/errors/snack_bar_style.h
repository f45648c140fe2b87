#pragma once

// How the snack bars look: the plain bar of the error presenter (ink, white text) and the three
// feedback bars (success, information, error), each with its icon.

#include "core/theme/app_text_style.h"
#include "core/theme/app_tones.h"

#include <QColor>
#include <QMargins>

#include <optional>

namespace vardek {

// The kind of a feedback bar, in this order.
enum class FeedbackTone { success, info, error };

struct SnackBarColors {
    QColor background;
    QColor foreground; // text and icon

    friend bool operator==(const SnackBarColors &, const SnackBarColors &) = default;
};

namespace snack_bar_style {

// No tone: the plain bar (ink, white text). Success and error take their background from the
// tones; information is the inverse surface.
SnackBarColors colors(std::optional<FeedbackTone> tone, const AppTones &tones = AppTones::defaults());
// The message's text style: body medium in the foreground colour.
AppTextStyle messageStyle(const SnackBarColors &colors);

inline constexpr int kCornerRadius = 8;
inline constexpr int kIconSize = 20;
inline constexpr int kIconGap = 10;
// Between the bar's edge and its content.
inline constexpr QMargins kPadding{16, 14, 16, 14};
// Between the window's edges and the floating bar (no top: the bar sits at the bottom).
inline constexpr int kSideMargin = 15;
inline constexpr int kBottomMargin = 10;

} // namespace snack_bar_style

} // namespace vardek
