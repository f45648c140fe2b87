#pragma once

// The colours of StatusPill by tone.

#include "core/theme/app_colors.h"
#include "core/theme/app_tones.h"

namespace vardek {

enum class PillTone { brand, accent, success, warning, critical, neutral };

struct PillColors {
    QColor background;
    QColor foreground; // the label and the dot

    friend bool operator==(const PillColors &, const PillColors &) = default;
};

// brand: the scheme's primary container and on-primary-container; the others from the tones
// (accent: infoBackground / infoStrong, success, warning, critical: danger, neutral).
PillColors statusPillColors(PillTone tone, const AppTones &tones, const AppColorScheme &scheme = appColorScheme());

namespace StatusPillMetrics {
inline constexpr int paddingHorizontal = 9;
inline constexpr int paddingVertical = 3;
inline constexpr int dotSize = 6;
inline constexpr int dotGap = 5;
inline constexpr int labelWeight = 600;
} // namespace StatusPillMetrics

} // namespace vardek
