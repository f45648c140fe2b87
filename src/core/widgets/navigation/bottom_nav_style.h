#pragma once

// The rules of the bottom navigation bar and its animated icons: sizes, colours by selection,
// when an icon plays, and where its count badge stands.

#include "core/theme/app_text_style.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

namespace vardek {

struct AppBottomNavMetrics {
    // The strip: a 1 px line along its top, then the items' content.
    static constexpr int topLineHeight = 1;
    static constexpr int contentHeight = 60;
    // The icon is centred in this box, the label 3 px below it.
    static constexpr double iconBoxWidth = 28;
    static constexpr double iconBoxHeight = 24;
    static constexpr int iconSize = 22;
    static constexpr double iconLabelGap = 3;
    static constexpr double labelInset = 2;
    static constexpr double pressOverlayOpacity = 0.06;
    static constexpr int iconPlayDurationMs = 720;
};

// Primary when selected, on-surface-variant otherwise (icon and label).
QColor bottomNavContentColor(bool selected);
// 10 px, weight 700 when selected and 500 otherwise, line height 1.1, in `content`.
AppTextStyle bottomNavLabelStyle(bool selected, const QColor &content);
// The strip's fill (surface-container-lowest) and its top line (outline-variant).
QColor bottomNavBackground();
QColor bottomNavTopLine();
// The overlay of a pressed item: primary at 6 %.
QColor bottomNavPressOverlay();

// An icon updated from `previousPlayCount` to `playCount` plays when the count changed to a
// value above 0.
constexpr bool railIconPlaysOnUpdate(int previousPlayCount, int playCount)
{
    return playCount != previousPlayCount && playCount > 0;
}

// An icon that comes into view selected with a count above 0 plays once after its first frame.
constexpr bool railIconPlaysOnCreation(bool selected, int playCount)
{
    return selected && playCount > 0;
}

// The count badge over the icon box: its top 5 px above the box, its right edge 8 px beyond the
// box's right edge.
QRectF bottomNavBadgeRect(const QRectF &iconBox, const QSizeF &badgeSize);

} // namespace vardek
