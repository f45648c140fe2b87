#pragma once

// The placement, size and colour rules of the kit's popup menus as pure functions.

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

namespace vardek {

// Where a menu opens relative to its anchor.
enum class AppMenuPosition { over, under };

// Size limits of a menu (unbounded by default).
struct AppMenuConstraints {
    int minWidth = 0;
    int maxWidth = QWIDGETSIZE_MAX;
    int minHeight = 0;
    int maxHeight = QWIDGETSIZE_MAX;

    friend bool operator==(const AppMenuConstraints &, const AppMenuConstraints &) = default;
};

namespace AppMenuMetrics {
// Width limits of a menu without constraints.
inline constexpr int defaultMinWidth = 112;
inline constexpr int defaultMaxWidth = 280;
// A menu keeps this distance from the window edges.
inline constexpr int windowMargin = 8;
inline constexpr int cornerRadius = 8;
inline constexpr int borderWidth = 1;
// Room around the surface inside the menu's window for its shadow (elevation 12).
inline constexpr int shadowMargin = 14;
inline constexpr int itemHeight = 40;
inline constexpr int itemHorizontalPadding = 14;
// The icon-button anchor: 8 px padding around a 24 px icon.
inline constexpr int anchorPadding = 8;
inline constexpr int anchorIconSize = 24;
inline constexpr int anchorRadius = 8;
inline constexpr double anchorPressedAlpha = 0.06;
inline constexpr double disabledAlpha = 0.38;
} // namespace AppMenuMetrics

// The rectangle the menu is placed from, in the coordinates of `anchor`: the anchor shifted by
// `offset`; under the anchor it is shifted down by the anchor's height as well, less half of the
// vertical padding in the icon-button form (the menu touches the icon, not the padding).
QRect appMenuAnchorRect(const QRect &anchor, QPoint offset, AppMenuPosition position, bool iconButtonForm,
                        const QMargins &padding);

// The size limits: `constraints` (the default width limits of 112 to 280 when none); with
// `matchAnchorWidth` the menu is at least as wide as the anchor and at most the larger of the
// anchor's width and the maximum width given (the anchor's width when none is given).
AppMenuConstraints appMenuConstraints(const std::optional<AppMenuConstraints> &constraints, bool matchAnchorWidth,
                                      int anchorWidth);

// The menu's top-left: its top at the anchor rectangle's top; its left edge on the rectangle's
// left edge, or its right edge on the rectangle's right edge when there is more room left of the
// rectangle than right of it; then kept 8 px inside `window`.
QPoint appMenuTopLeft(const QRect &anchorRect, QSize menu, const QRect &window);

// The overlay of a menu item: the accent-soft colour at 55 % while pressed, at 35 % while hovered
// or focused, transparent otherwise.
QColor itemOverlay(bool pressed, bool hoveredOrFocused);

// The background of an account menu action: danger-soft (destructive) or accent-soft (otherwise)
// at 40 % while hovered or focused, at 0 % otherwise.
QColor appAccountActionBackground(bool destructive, bool hovered);

} // namespace vardek
