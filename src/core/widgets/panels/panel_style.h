#pragma once

// The paddings and shapes of the kit's panels and settings groups.

#include <QMargins>

#include <optional>

namespace vardek {

namespace AppPanelMetrics {
inline constexpr int radius = 12;
// Around the header: 20 left, 16 above, 16 right, nothing below.
inline constexpr QMargins headerPadding{20, 16, 16, 0};
} // namespace AppPanelMetrics

namespace AppSettingsGroupMetrics {
inline constexpr int radius = 8;
inline constexpr int titleWeight = 600;
inline constexpr int titleGap = 8;
} // namespace AppSettingsGroupMetrics

// The padding around a panel's child: the given padding, else 20 on every side but the top,
// which is 16 under a header and 20 without one.
QMargins appPanelChildPadding(bool hasHeader, const std::optional<QMargins> &padding = std::nullopt);

} // namespace vardek
