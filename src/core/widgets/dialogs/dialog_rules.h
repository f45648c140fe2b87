#pragma once

// The layout rules of the kit's dialogs as pure functions: how wide and tall a dialog may be in a
// window, its paddings, and how its action buttons wrap.

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

namespace vardek {

namespace AppDialogMetrics {
// The surface keeps this distance from every window edge.
inline constexpr int windowInset = 24;
// Windows at least this wide give the wide base width.
inline constexpr int wideWindowWidth = 840;
inline constexpr int wideBaseWidth = 720;
inline constexpr int narrowBaseWidth = 520;
inline constexpr double defaultHeightFactor = 0.85;
inline constexpr int cornerRadius = 10;
// Barrier: black at alpha 0x8A (54 %).
inline constexpr int barrierAlpha = 0x8A;
inline constexpr int transitionMs = 220;
inline constexpr double transitionStartScale = 0.96;
inline constexpr int iconBadgeSize = 40;
inline constexpr int iconBadgeRadius = 6;
inline constexpr int iconSize = 22;
inline constexpr int iconGap = 12;
inline constexpr int actionsGap = 16;
inline constexpr int actionSpacing = 8;
inline constexpr int actionRunSpacing = 8;
inline constexpr int scrollTopPadding = 8;
} // namespace AppDialogMetrics

// The widest a dialog may be: `maxWidth` when given, else 720 in a window at least 840 wide and
// 520 in a narrower one; never more than the window width minus 48, never below 0.
int appDialogWidthLimit(int windowWidth, std::optional<int> maxWidth = std::nullopt);

// The tallest a dialog may be: the window height times `heightFactor`.
int appDialogHeightLimit(int windowHeight, double heightFactor = AppDialogMetrics::defaultHeightFactor);

// Padding inside the surface: 24 left, top and right (16 when dense), 16 at the bottom.
QMargins appDialogPadding(bool dense);

// Gap under the header row: 16 (12 when dense).
int appDialogHeaderGap(bool dense);

// Places buttons of the given sizes in runs no wider than `width`, 8 px apart, runs 8 px apart,
// each run aligned to the right edge. Returns one rectangle per button, in order, relative to
// the row's top-left; `height` receives the height of all runs.
QList<QRect> appDialogActionRuns(const QList<QSize> &sizes, int width, int *height = nullptr);


namespace AppSheetMetrics {
inline constexpr int maxWidth = 640;
inline constexpr int topRadius = 12;
// The drag handle: a 32 × 4 bar centred in a band 48 px high at the top of the sheet.
inline constexpr int handleBandHeight = 48;
inline constexpr int handleWidth = 32;
inline constexpr int handleHeight = 4;
inline constexpr double handleOpacity = 0.4;
inline constexpr int enterMs = 250;
inline constexpr int exitMs = 200;
} // namespace AppSheetMetrics

// Where a sheet that wants `preferredHeight` (its drag handle included) rests in a window: at
// most 640 wide and centred, along the bottom edge, up to the full window height.
QRect appSheetGeometry(QSize window, int preferredHeight);

} // namespace vardek
